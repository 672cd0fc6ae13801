// A whole visit as a player makes it, headless from the menu: the endless game,
// a death, the revive bought with a watched video, a second death that offers no
// video, a restart, a third death whose offer is skipped, and back to the menu,
// every step a tap on a shown button. The enemies that take the ship's lives are
// put on it by the script, so the waves (no touch on the field starts them)
// play no part and the run does not hang on their tuning.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../support/files.h"

using namespace sky::test;

namespace {

const char* kVisit =
    "0 ads fill on\n"
    "1 dump\n"                       // the menu at launch
    "2.5 click btn_endless\n"        // 1st counted change
    "4 dump\n"
    "5 spawn enemy 0 -3\n"           // three lives, three cubes on the ship
    "6 spawn enemy 0 -3\n"
    "7 spawn enemy 0 -3\n"
    "10.5 dump\n"                    // the revive offer, 3 s after the death
    "11 click btn_revive\n"
    "12 ad watch\n"
    "12.5 ad close\n"
    "13 dump\n"                      // the get-ready countdown
    "21 spawn enemy 0 -3\n"          // after the 3 s of invincibility: no lives left
    "24.5 dump\n"                    // the death screen, no offer this time
    "27.5 click btn_restart\n"       // 2nd counted change
    "29 dump\n"
    "30 spawn enemy 0 -3\n"
    "31 spawn enemy 0 -3\n"
    "32 spawn enemy 0 -3\n"
    "35.5 dump\n"                    // a new game: the offer again
    "38 click btn_skipPreDeath\n"    // its skip comes in 2.5 s after it
    "38.5 dump\n"
    "39 click btn_menu\n"            // 3rd counted change: the interstitial
    "40 dump\n"
    "42.5 ad close\n"                // its close button came in at two seconds
    "43 dump\n"
    "43 quit\n";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

bool has(const std::string& l, const std::string& s) { return l.find(s) != std::string::npos; }

// What the visit is about, in order, without times: scene loads, taps, the ads
// the player sees (their loads come and go with their latency), the records
// written, the fades and the screens that come up.
std::vector<std::string> story(const std::string& trace) {
    std::vector<std::string> out;
    for (const std::string& l : lines(trace)) {
        size_t ev = l.find("\"ev\"");
        if (ev == std::string::npos) continue;
        std::string s = l.substr(ev);
        bool keep = has(s, R"("ev":"scene")") || has(s, R"("ev":"click")") || has(s, R"("ev":"pref")") ||
                    (has(s, R"("ev":"ad")") && !has(s, R"("op":"load)")) ||
                    (has(s, R"("name":"SceneLoader","trigger")")) ||
                    ((has(s, R"("name":"panel_preDeath")") || has(s, R"("name":"panel_death")") ||
                      has(s, R"("name":"video")") || has(s, R"("name":"interstitial")")) &&
                     has(s, R"("trigger":"appear")"));
        if (!keep) continue;
        // Object ids depend on how many objects the scenes make; the names tell.
        if (size_t id = s.find(R"("id":)"); id != std::string::npos) s.erase(id, s.find(',', id) - id + 1);
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> dumps(const std::string& trace) {
    std::vector<std::string> out;
    for (const std::string& l : lines(trace))
        if (has(l, R"("ev":"state")")) out.push_back(l);
    return out;
}

std::string runVisit(const std::string& name) {
    std::string script = writeTemp("visit.txt", kVisit);
    std::string trace = ::testing::TempDir() + name + ".jsonl";
    std::string out = ::testing::TempDir() + name + ".out";
    std::string cmd = std::string(SKY_BINARY_DIR) + "/skyshaft --headless --scene 0 --seed 11 --script " + script +
                      " --trace " + trace + " >" + out + " 2>&1";
    int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << slurp(out);
    EXPECT_EQ(slurp(out), "") << "no tap missed its button";
    return slurp(trace);
}

}  // namespace

TEST(Visit, MenuGameReviveSecondDeathRestartAndBackToTheMenuByTaps) {
    const std::string trace = runVisit("visit_a");
    const std::vector<std::string> want = {
        R"("ev":"scene","index":0})",
        R"("ev":"ad","op":"show","kind":"banner"})",
        R"("ev":"pref","key":"played","value":1})",
        // The menu's button: the banner goes as the fade-out starts; the change is
        // counted with the screen covered, then the game loads and fades in.
        R"("ev":"click","name":"btn_endless"})",
        R"("ev":"ad","op":"hide","kind":"banner"})",
        R"("ev":"anim","name":"SceneLoader","trigger":"fadeout"})",
        R"("ev":"pref","key":"ad","value":2})",
        R"("ev":"anim","name":"SceneLoader","trigger":"fadein"})",
        R"("ev":"scene","index":1})",
        // The last life goes: a game counted; a video is ready, so the offer.
        R"("ev":"pref","key":"games","value":1})",
        R"("ev":"anim","name":"panel_preDeath","trigger":"appear"})",
        R"("ev":"click","name":"btn_revive"})",
        R"("ev":"ad","op":"show","kind":"rewarded"})",
        R"("ev":"anim","name":"video","trigger":"appear"})",
        // Watched to its end: completed before the reward and the close; the
        // reward alone revives, and takes the counted game back.
        R"("ev":"ad","op":"completed","kind":"rewarded"})",
        R"("ev":"ad","op":"reward","kind":"rewarded"})",
        R"("ev":"pref","key":"games","value":0})",
        R"("ev":"ad","op":"closed","kind":"rewarded"})",
        // The second death of the game: counted, and straight to the death screen.
        R"("ev":"pref","key":"games","value":1})",
        R"("ev":"anim","name":"panel_death","trigger":"appear"})",
        // A restart is a change like any other: banner hidden, faded, counted.
        R"("ev":"click","name":"btn_restart"})",
        R"("ev":"ad","op":"hide","kind":"banner"})",
        R"("ev":"anim","name":"SceneLoader","trigger":"fadeout"})",
        R"("ev":"pref","key":"ad","value":1})",
        R"("ev":"anim","name":"SceneLoader","trigger":"fadein"})",
        R"("ev":"scene","index":1})",
        // A new game may be revived again: the offer, skipped this time.
        R"("ev":"pref","key":"games","value":2})",
        R"("ev":"anim","name":"panel_preDeath","trigger":"appear"})",
        R"("ev":"click","name":"btn_skipPreDeath"})",
        R"("ev":"anim","name":"panel_death","trigger":"appear"})",
        // Back to the menu, the third counted change: the interstitial is due, the
        // countdown stored at 0, the banner back with the menu.
        R"("ev":"click","name":"btn_menu"})",
        R"("ev":"anim","name":"SceneLoader","trigger":"fadeout"})",
        R"("ev":"pref","key":"ad","value":0})",
        R"("ev":"ad","op":"show","kind":"interstitial"})",
        R"("ev":"ad","op":"show","kind":"banner"})",
        R"("ev":"anim","name":"SceneLoader","trigger":"fadein"})",
        R"("ev":"scene","index":0})",
        R"("ev":"anim","name":"interstitial","trigger":"appear"})",
        R"("ev":"ad","op":"closed","kind":"interstitial"})",
    };
    EXPECT_EQ(story(trace), want);

    const std::vector<std::string> d = dumps(trace);
    ASSERT_EQ(d.size(), 10u);
    struct Expect { size_t dump; std::vector<std::string> parts; };
    const Expect expects[] = {
        {0, {R"("games":0)", R"("scene":0,"tillAd":3)", R"("ad":null)", R"("screens":[])"}},
        {1, {R"("scene":1,"tillAd":2)", R"("banner":false)", R"("lives":3)"}},
        {2, {R"("gameOver":true)", R"("games":1)", R"("rewardedReady":true)", R"("screens":["pre-death"])"}},
        {3, {R"("paused":true,"gameOver":false)", R"("games":0)", R"("ad":null)", R"("screens":["get-ready"])",
             R"("lives":0)"}},
        // Offered no video although one is ready: this game had its revive.
        {4, {R"("gameOver":true)", R"("games":1)", R"("rewardedReady":true)", R"("screens":["death"])"}},
        {5, {R"("gameOver":false)", R"("scene":1,"tillAd":1)", R"("lives":3)", R"("screens":[])"}},
        {6, {R"("screens":["pre-death"])", R"("games":2)"}},
        {7, {R"("screens":["death"])"}},
        {8, {R"("scene":0,"tillAd":3)", R"("ad":"interstitial")", R"("banner":true)"}},
        {9, {R"("scene":0)", R"("ad":null)", R"("banner":true)", R"("games":2,"cubes":0)"}},
    };
    for (const Expect& e : expects)
        for (const std::string& p : e.parts) EXPECT_TRUE(has(d[e.dump], p)) << "dump " << e.dump << " lacks " << p << "\n" << d[e.dump];
    // The menu shows the records as they stand: two games, one of them revived.
    EXPECT_TRUE(has(trace, R"("name":"games1","text":"2")"));

    EXPECT_EQ(runVisit("visit_b"), trace) << "the same seed and script give the same bytes";
}
