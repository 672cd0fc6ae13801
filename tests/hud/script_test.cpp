// The screens through the headless runner's script, as a player's taps reach
// them: "T click NAME", "T focus lost|gained" and what "dump" shows.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "../support/files.h"
#include "app/session.h"

using namespace sky;

namespace {

// Runs the shipped game headless with `script`; returns the trace, with what the
// runner said on stderr in `err`.
std::string play(const std::string& script, std::string* err = nullptr) {
    // The test's own name goes into the script and trace file names, so tests running side by side
    // do not overwrite each other's files. A second call within one test would reuse both names.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    app::Options o;
    o.headless = true;
    o.script = test::writeTemp(std::string("script_") + info->name() + ".txt", script);
    o.trace = ::testing::TempDir() + "trace_" + info->name() + ".jsonl";
    std::ostringstream said;
    // std::cerr is pointed at a string for the run. The old buffer is put back before returning,
    // because the string stream ends with this function.
    auto* old = std::cerr.rdbuf(said.rdbuf());
    {
        // The session lives in its own block, so it is destroyed before std::cerr is restored and
        // before the trace file is read.
        app::Session s(o);
        s.loadScript();
        s.begin();
        // Runs until the session says it is over. Each script given to play ends with a quit line.
        while (s.step(1.f / 60)) {
        }
        s.finish();
    }
    std::cerr.rdbuf(old);
    if (err) *err = said.str();
    return test::slurp(o.trace);
}

// Matches plain text, not parsed JSON, so a pattern must have the trace's exact key order and
// spacing. A line counts once, however often the text occurs in it. It serves for the captured
// error output as well.
std::vector<std::string> linesWith(const std::string& trace, const std::string& what) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    for (std::string l; std::getline(in, l);)
        if (l.find(what) != std::string::npos) out.push_back(l);
    return out;
}

// Without any dump this gives an empty string, and a search for a field in it then fails the check
// instead of crashing.
std::string lastDump(const std::string& trace) {
    auto d = linesWith(trace, R"("ev":"state")");
    return d.empty() ? "" : d.back();
}

// No rewarded video is to be had, so a game ends on the death screen; the first
// touch starts the waves; after that the ship is held still.
const char* kStart = "0 ads fill off\n0.5 touch began 270 500\n0.6 touch ended\n";

}  // namespace

TEST(ScreensScript, AGameHeldStillEndsOnTheDeathScreenAndRestartStartsANewOne) {
    std::string t = play(std::string(kStart) + "50 dump\n50.1 click btn_restart\n50.8 dump\n51 quit\n");
    // at(0) throws when there is no dump, which fails the test with a clear cause. This is the
    // dump at 50 s, before the restart.
    std::string atEnd = linesWith(t, R"("ev":"state")").at(0);
    EXPECT_NE(atEnd.find(R"("gameOver":true)"), std::string::npos) << atEnd;
    EXPECT_NE(atEnd.find(R"("screens":["death"])"), std::string::npos) << atEnd;
    EXPECT_EQ(linesWith(t, R"("name":"txt_finalScore","text":"SCORE: 0")").size(), 1u);
    EXPECT_EQ(linesWith(t, R"("name":"txt_bestScore","text":"BEST: 0")").size(), 1u);
    // One click in the whole trace, and the next check finds btn_restart in one line only: the
    // script's click went through once and was not repeated by the restart.
    EXPECT_EQ(linesWith(t, R"("ev":"click","id")").size(), 1u);
    EXPECT_EQ(linesWith(t, R"("name":"btn_restart")").size(), 1u);
    EXPECT_EQ(linesWith(t, R"("ev":"scene","index":1)").size(), 2u) << "the start and the restart";
    // The dump at 50.8 s, 0.7 s after the click. By then the screen has faded out and the new
    // scene is loaded.
    std::string after = lastDump(t);
    EXPECT_NE(after.find(R"("gameOver":false)"), std::string::npos) << after;
    EXPECT_NE(after.find(R"("screens":[])"), std::string::npos) << after;
    EXPECT_NE(after.find(R"("lives":3)"), std::string::npos) << after;
}

TEST(ScreensScript, PauseAndResumeButtonsAndFocusLossDuringPlay) {
    std::string t = play(std::string(kStart) +
                         "3 click btn_pause\n3.1 dump\n4 click btn_resume\n4.1 dump\n"
                         "6 focus lost\n6.1 dump\n7 focus gained\n7.5 dump\n8 click btn_resume\n8.1 dump\n9 quit\n");
    auto dumps = linesWith(t, R"("ev":"state")");
    // Fatal, because the checks below index the dumps. In order they show the state after pause,
    // resume, focus lost, focus gained and the last resume, each taken shortly after its command.
    ASSERT_EQ(dumps.size(), 5u);
    EXPECT_NE(dumps[0].find(R"("paused":true)"), std::string::npos) << dumps[0];
    EXPECT_NE(dumps[0].find(R"("screens":["pause"])"), std::string::npos) << dumps[0];
    EXPECT_NE(dumps[1].find(R"("paused":false)"), std::string::npos) << dumps[1];
    EXPECT_NE(dumps[1].find(R"("screens":[])"), std::string::npos) << dumps[1];
    EXPECT_NE(dumps[2].find(R"("paused":true)"), std::string::npos) << "a focus loss pauses: " << dumps[2];
    EXPECT_NE(dumps[2].find(R"("screens":["pause"])"), std::string::npos) << dumps[2];
    EXPECT_NE(dumps[3].find(R"("paused":true)"), std::string::npos) << "focus back does not resume: " << dumps[3];
    EXPECT_NE(dumps[4].find(R"("paused":false)"), std::string::npos) << dumps[4];
    // A live health bar shows in the dump while the cubes come.
    EXPECT_NE(dumps[1].find(R"("hpBars":[{"enemy":)"), std::string::npos) << dumps[1];
}

TEST(ScreensScript, AClickOnAButtonThatIsNotShownWarnsOnceAndDoesNothing) {
    std::string err;
    std::string t = play(std::string(kStart) + "2 click btn_resume\n2 click btn_nothing\n2.5 dump\n3 quit\n", &err);
    EXPECT_NE(err.find(":4: no button 'btn_resume' is shown"), std::string::npos) << err;
    EXPECT_NE(err.find(":5: no button 'btn_nothing' is shown"), std::string::npos) << err;
    // Two lines for two clicks: the command is not tried again in later frames.
    EXPECT_EQ(linesWith(err, "no button").size(), 2u);
    EXPECT_TRUE(linesWith(t, R"("ev":"click")").empty());
    EXPECT_NE(lastDump(t).find(R"("paused":false)"), std::string::npos);
}

TEST(ScreensScript, BadFocusAndClickLinesAreRefused) {
    app::Options o;
    o.headless = true;
    app::Session s(o);
    // A word that is not known, a missing argument and one argument too many. The lines are only
    // parsed against the session's command table; the session is never begun.
    for (const char* bad : {"1 focus away\n", "1 focus\n", "1 click\n", "1 click a b\n"}) {
        EXPECT_THROW(app::parseScript(bad, "s.txt", s.commands()), app::ScriptError) << bad;
    }
    // The accepted forms of the same commands, so the refusals above cannot come from a parser
    // that turns down every line.
    EXPECT_NO_THROW(app::parseScript("1 focus lost\n2 focus gained\n3 click btn_pause\n", "s.txt", s.commands()));
}
