// The shipped game in headless sessions: the ads script commands, the "ad"
// events of the trace and the advertising fields of "dump".
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/ads/ads.h"
#include "game/game_manager.h"
#include "game/scene_loader.h"
#include "hud/gui_script.h"
#include "player/player.h"
#include "../support/files.h"

using namespace sky;
using namespace sky::test;

namespace {

app::Options headless(const std::string& script, const std::string& trace) {
    app::Options o;
    o.headless = true;
    o.seed = 5;
    o.data = std::string(SKY_SOURCE_DIR) + "/data";
    o.script = script;
    o.trace = trace;
    return o;
}

// Runs a script; `at` holds what the test itself does at given times (what a
// player's taps on buttons would do before the game has them).
std::string run(const std::string& name, const std::string& script,
                std::map<double, std::function<void()>> at = {}, int scene = 1) {
    app::Options o = headless(writeTemp(name + ".txt", script), ::testing::TempDir() + name + ".jsonl");
    {
        app::Session s(o);
        s.loadScript();
        s.begin(scene);
        do {
            while (!at.empty() && at.begin()->first <= s.engine().time() + 1e-9) {
                at.begin()->second();
                at.erase(at.begin());
            }
        } while (s.step(1.f / 60));
    }
    return slurp(o.trace);
}

std::vector<std::string> linesOf(const std::string& trace, const std::string& ev) {
    std::vector<std::string> out;
    size_t p = 0;
    while (p < trace.size()) {
        size_t e = trace.find('\n', p);
        std::string l = trace.substr(p, e - p);
        if (l.find("\"ev\":\"" + ev + "\"") != std::string::npos) out.push_back(l.substr(l.find("\"ev\"")));
        p = e == std::string::npos ? trace.size() : e + 1;
    }
    return out;
}

using Lines = std::vector<std::string>;

}  // namespace

TEST(AdScript, BadCommandsAreRefusedWithTheirUsage) {
    const char* bad[] = {"1 ads fill maybe\n", "1 ads on\n", "1 ads fill\n", "1 ad skip\n", "1 ad\n", "1 ad close now\n"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        app::Session s(headless(writeTemp("bad_ads.txt", line), ""));
        try {
            s.loadScript();
            FAIL() << "accepted";
        } catch (const app::ScriptError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find(":1:"), std::string::npos) << what;
            EXPECT_NE(what.find("usage: T ad"), std::string::npos) << what;
        }
    }
}

// Scene changes through the loader: the third shows the interstitial, which
// holds the screen until its close button, two seconds in.
TEST(AdScript, TheThirdCountedChangeShowsAnInterstitialUntilItIsClosed) {
    const std::string script =
        "0 ads fill on\n"
        "0.5 dump\n"
        "1 back\n"                                      // 1st: to the menu
        "2 click btn_endless\n"                         // 2nd
        "4 back\n"                                      // 3rd: the interstitial, once the game is covered
        "4.9 dump\n"
        "5.5 ad close\n"                                // too early: nothing
        "6.9 ad close\n"
        "7.5 dump\n"
        "7.5 quit\n";
    std::string trace = run("interstitial", script);
    Lines states = linesOf(trace, "state");
    ASSERT_EQ(states.size(), 3u);
    EXPECT_NE(states[0].find(R"("scene":1,"tillAd":3,"rewardedReady":false,"ad":null,"banner":false)"),
              std::string::npos)
        << states[0];
    EXPECT_NE(states[1].find(R"("scene":0,"tillAd":3,"rewardedReady":true,"ad":"interstitial","banner":true)"),
              std::string::npos)
        << states[1];
    EXPECT_NE(states[2].find(R"("scene":0,"tillAd":3,"rewardedReady":true,"ad":null,"banner":true)"),
              std::string::npos)
        << states[2];
    Lines ads = linesOf(trace, "ad");
    auto has = [&](const std::string& s) { return std::find(ads.begin(), ads.end(), s) != ads.end(); };
    EXPECT_TRUE(has(R"("ev":"ad","op":"show","kind":"interstitial"})"));
    EXPECT_TRUE(has(R"("ev":"ad","op":"closed","kind":"interstitial"})"));
    EXPECT_EQ(linesOf(trace, "scene").size(), 4u);  // the start and three loads
    EXPECT_EQ(run("interstitial2", script), trace);  // the same bytes again
}

TEST(AdScript, AWatchedVideoRevivesTheShipInAHeadlessGame) {
    const std::string script =
        "0 ads fill on\n"
        "5 dump\n"
        "6 ad watch\n"
        "6.5 ad close\n"
        "7 dump\n"
        "7 quit\n";
    auto die = [] {
        Player* p = Player::instance.get();
        p->lives = 1;
        p->loseLife();
    };
    auto pressRevive = [] { GUIscript::instance->revivePlayer(); };
    std::string trace = run("revive", script, {{1.0, die}, {5.5, pressRevive}});
    Lines states = linesOf(trace, "state");
    ASSERT_EQ(states.size(), 2u);
    EXPECT_NE(states[0].find(R"("gameOver":true)"), std::string::npos) << states[0];
    EXPECT_NE(states[0].find(R"("rewardedReady":true)"), std::string::npos) << states[0];
    EXPECT_NE(states[1].find(R"("paused":true,"gameOver":false)"), std::string::npos) << states[1];  // get ready
    EXPECT_NE(states[1].find(R"("games":0)"), std::string::npos) << states[1];
    EXPECT_NE(states[1].find(R"("ad":null)"), std::string::npos) << states[1];
    Lines ads = linesOf(trace, "ad");
    auto at = std::find(ads.begin(), ads.end(), R"("ev":"ad","op":"show","kind":"rewarded"})");
    ASSERT_NE(at, ads.end());
    // The next video's load comes with the show; when it is in depends on its latency.
    Lines after;
    for (auto it = at; it != ads.end(); ++it)
        if (it->find("load") == std::string::npos) after.push_back(*it);
    EXPECT_EQ(after, (Lines{R"("ev":"ad","op":"show","kind":"rewarded"})",
                            R"("ev":"ad","op":"completed","kind":"rewarded"})",
                            R"("ev":"ad","op":"reward","kind":"rewarded"})",
                            R"("ev":"ad","op":"closed","kind":"rewarded"})"}));
    EXPECT_EQ(*std::next(at), R"("ev":"ad","op":"load","kind":"rewarded"})");
}

TEST(AdScript, AFailedLoadAtTheMenuIsDropped) {
    std::string trace = run("menu_failure", "0 ads fill off\n3 dump\n3 quit\n", {}, 0);
    Lines ads = linesOf(trace, "ad");
    EXPECT_NE(std::find(ads.begin(), ads.end(), R"("ev":"ad","op":"failed","kind":"rewarded"})"), ads.end());
    Lines states = linesOf(trace, "state");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_NE(states[0].find(R"("scene":0,"tillAd":3,"rewardedReady":false,"ad":null,"banner":false)"),
              std::string::npos)
        << states[0];
}

// The banner stands with the menu: hidden as the endless game is asked for (from
// the menu's button or by a restart), shown again when the loader brings the
// menu; a restart counts toward the interstitial like any change.
TEST(AdScript, TheBannerGoesWithTheGameAndComesBackWithTheMenu) {
    const std::string script =
        "0 ads fill on\n"
        "3 dump\n"       // the menu at launch: banner up
        "4.6 dump\n"     // in the game, once the fade-out has covered the menu
        "5.6 dump\n"     // restarted
        "6 back\n"       // to the menu: the third change
        "6.6 dump\n"
        "6.6 quit\n";
    bool hiddenAtOnce = false;
    auto startGame = [&] {
        SceneLoader* loader = SceneLoader::instance.get();
        loader->loadEndless();
        hiddenAtOnce = !sky::ads::Ads::of(loader->engine()).bannerVisible();  // before the load takes effect
    };
    auto restart = [] { GameManager::instance->restart(); };
    std::string trace = run("banner", script, {{4.0, startGame}, {5.0, restart}}, 0);
    EXPECT_TRUE(hiddenAtOnce);
    Lines states = linesOf(trace, "state");
    ASSERT_EQ(states.size(), 4u);
    const char* expected[] = {
        R"("scene":0,"tillAd":3,"rewardedReady":true,"ad":null,"banner":true)",
        R"("scene":1,"tillAd":2,"rewardedReady":true,"ad":null,"banner":false)",
        R"("scene":1,"tillAd":1,"rewardedReady":true,"ad":null,"banner":false)",
        R"("scene":0,"tillAd":3,"rewardedReady":true,"ad":"interstitial","banner":true)",
    };
    for (size_t i = 0; i < 4; ++i) EXPECT_NE(states[i].find(expected[i]), std::string::npos) << states[i];
}
