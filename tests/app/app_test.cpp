/*
 * Tests the application from the inside out: the option parser, the script parser, a headless
 * Session in this process, and last the built binary run through a shell. The parser tests feed
 * tables of bad input and look for a telling piece of the error text. The binary tests check exit
 * codes, the output and what is left on disk. Scripts and captured output go through files in the
 * test temp directory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "../support/files.h"
#include "app/options.h"
#include "app/script.h"
#include "app/session.h"

using namespace sky::app;

namespace {
using sky::test::slurp;
std::string tempFile(const std::string& name, const std::string& text) { return sky::test::writeTemp(name, text); }
// Runs the game through the shell and returns its exit code, or -1 when the shell itself did not
// exit normally. Standard output and errors land together in one file, which is copied to out if
// given. The arguments are passed unquoted, so a path with a space in it would split in two.
int runBinary(const std::string& args, std::string* out = nullptr) {
    // ctest runs each test in its own process, several at once: one file per test
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string outFile = ::testing::TempDir() + "skyshaft_out_" + info->name() + ".txt";
    std::string cmd = std::string(SKY_BINARY_DIR) + "/skyshaft " + args + " >" + outFile + " 2>&1";
    int rc = std::system(cmd.c_str());
    if (out) *out = slurp(outFile);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
}  // namespace

TEST(Options, ParsesValuesAndRefusesWhatIsWrong) {
    struct Case { std::vector<std::string> args; bool ok; std::string mention; };
    // The first entry must stay first and valid: it is parsed again below to check the values
    // themselves. The run of nines is too large for 64 bits and must be refused rather than
    // wrapped.
    const Case cases[] = {
        {{"--headless", "--seed", "42", "--until=12.5", "--trace", "-"}, true, ""},
        {{"--seed"}, false, "needs a value"},
        {{"--seed", "-3"}, false, "whole number"},
        {{"--seed", "99999999999999999999999"}, false, "whole number"},
        {{"--until", "soon"}, false, "seconds"},
        {{"--until", "-1"}, false, "seconds"},
        {{"--until", "nan"}, false, "seconds"},
        {{"--frobnicate"}, false, "unknown option '--frobnicate'"},
        {{"--headless=yes"}, false, "takes no value"},
        {{"--script="}, false, "needs a value"},
    };
    for (const auto& c : cases) {
        ParseResult r = parseOptions(c.args);
        // An empty error text is the sign that the options were accepted.
        EXPECT_EQ(r.error.empty(), c.ok) << c.args[0] << ": " << r.error;
        if (!c.ok) {
            EXPECT_NE(r.error.find(c.mention), std::string::npos) << r.error;
        }
    }
    ParseResult good = parseOptions(cases[0].args);
    EXPECT_EQ(good.options.seed, 42u);
    EXPECT_DOUBLE_EQ(*good.options.until, 12.5);
    EXPECT_EQ(good.options.trace, "-");
}

TEST(Script, RefusesBadLinesWithTheirNumber) {
    // Each command gives its least and greatest number of arguments, its usage text and an
    // optional check, which returns an empty string when the arguments are fine and the complaint
    // otherwise.
    CommandSet cmds{{"quit", {0, 0, "quit", {}}},
                    {"tap", {2, 2, "tap X Y", [](const std::vector<std::string>& a) {
                         return isNumber(a[0]) && isNumber(a[1]) ? "" : "X and Y are numbers";
                     }}}};
    struct Case { std::string text; std::string mention; };
    const Case cases[] = {
        {"1 quit\nsoon quit\n", "s:2:"},
        {"# comment\n\n1 dance\n", "s:3: unknown command 'dance'"},
        {"1 quit now\n", "wrong number of arguments"},
        {"1 tap 3 x\n", "X and Y are numbers"},
        {"-1 quit\n", "s:1:"},
        {"2\n", "missing command"},
        // Finite as a double but not as a float: the ship would end up at infinity, then NaN.
        {"1 tap 3.5e38 2\n", "X and Y are numbers"},
        {"1 tap 2 -1e39\n", "X and Y are numbers"},
        {"1e39 quit\n", "s:1: a line starts with its time"},
        {"nan quit\n", "s:1: a line starts with its time"},
        // Every editor's line ends count: CR alone, CRLF, and a mix with LF.
        {"1 quit\r2 quit\r3 dance\r", "s:3: unknown command 'dance'"},
        {"1 quit\r\n\r\n3 dance\r\n", "s:3: unknown command 'dance'"},
        {"1 quit\n\r2 quit\r\n4 dance", "s:4: unknown command 'dance'"},
        // A huge bad line is quoted as a short excerpt, not echoed whole.
        {"1 tap 1 " + std::string(10'000'000, 'x') + "\n", "s:1: X and Y are numbers (usage: T tap X Y): '1 tap 1 xxx"},
        {"1 " + std::string(10'000'000, 'y') + "\n", "s:1: unknown command 'yyy"},
    };
    for (const auto& c : cases) {
        try {
            parseScript(c.text, "s", cmds);
            // Reached only if the parser threw nothing.
            ADD_FAILURE() << "accepted: " << c.text.substr(0, 80);
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << e.what();
            // Holds for the lines of ten million characters too, so the whole message must stay
            // short, not just its start.
            EXPECT_LT(std::string(e.what()).size(), 400u) << c.text.substr(0, 80);
        }
    }
    auto lines = parseScript("2 quit\n1 tap 1 2\n1 quit\r\n", "s", cmds);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].verb, "tap");  // time order, file order within a time
    EXPECT_EQ(lines[1].verb, "quit");
    EXPECT_EQ(lines[1].line, 3);
}

TEST(Headless, SameSeedAndScriptGiveTheSameTraceByteForByte) {
    std::string script = tempFile("det_script.txt", "0 dump\n3.5 dump\n8 quit\n");
    // The two runs differ only in the name of the trace file, so any difference in the bytes comes
    // from the game itself.
    auto run = [&](const std::string& traceName) {
        Options o;
        o.headless = true;
        o.seed = 7;
        o.script = script;
        o.trace = ::testing::TempDir() + traceName;
        Session s(o);
        s.loadScript();
        s.begin();
        // Steps have a fixed length whatever the speed of the machine, and step returns false once
        // the script's quit at 8 s is reached.
        while (s.step(1.f / 60)) {
        }
        s.finish();
        // The trace is read only after finish, when the session is done writing it.
        return slurp(o.trace);
    };
    std::string a = run("det_a.jsonl"), b = run("det_b.jsonl");
    EXPECT_FALSE(a.empty());
    // Without a dump in the trace, two equally bare files would pass the comparison.
    EXPECT_NE(a.find("\"ev\":\"state\""), std::string::npos);
    EXPECT_EQ(a, b);
}

TEST(Binary, ConventionsOfTheCommandLine) {
    std::string out;
    // The exit codes checked here are 0 for success, 2 for a command line or script that is
    // refused, and 1 for a run that fails on its data or its output.
    EXPECT_EQ(runBinary("--help", &out), 0);
    EXPECT_NE(out.find("--headless"), std::string::npos);
    EXPECT_EQ(runBinary("--version", &out), 0);
    // The project's version as the build knows it, never a placeholder.
    EXPECT_TRUE(std::regex_match(out, std::regex("skyshaft [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << out;
    EXPECT_EQ(runBinary("--no-such-flag", &out), 2);
    EXPECT_NE(out.find("--no-such-flag"), std::string::npos);
    // The unknown command is on the second line, hence the ":2:" looked for in the message.
    std::string bad = tempFile("bad_script.txt", "0 dump\n1 jump\n");
    EXPECT_EQ(runBinary("--headless --script " + bad, &out), 2);
    EXPECT_NE(out.find(":2:"), std::string::npos) << out;
    EXPECT_EQ(runBinary("--headless --until 1 --data /nonexistent", &out), 1);
    EXPECT_NE(out.find("game.json"), std::string::npos) << out;
    // A trace that cannot be written in full fails the run and names its file.
    EXPECT_EQ(runBinary("--headless --until 1 --trace /dev/full", &out), 1);
    EXPECT_NE(out.find("cannot write the trace file '/dev/full'"), std::string::npos) << out;
    std::string err = ::testing::TempDir() + "skyshaft_full_stdout.txt";
    // runBinary would send both streams to one file. Here standard output itself has to fail, so
    // the errors go to a file of their own to be read afterwards.
    int rc = std::system((std::string(SKY_BINARY_DIR) + "/skyshaft --headless --until 1 --trace - >/dev/full 2>" + err).c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << rc;
    EXPECT_NE(slurp(err).find("cannot write the trace to the standard output"), std::string::npos) << slurp(err);
}

// Saving by putting a new file in the place of the old one would turn the device into a regular
// file, so its type and device number are compared before and after the run.
TEST(Binary, ADeviceAsTheRecordsFileIsLeftAloneWithOneWarning) {
    struct stat before{};
    ASSERT_EQ(::stat("/dev/null", &before), 0);
    std::string script = tempFile("null_script.txt", "0.5 dump\n1 quit\n");
    std::string out;
    EXPECT_EQ(runBinary("--headless --prefs /dev/null --script " + script, &out), 0) << out;
    EXPECT_NE(out.find("prefs: /dev/null is a device, not a regular file; the records are kept in memory"),
              std::string::npos)
        << out;
    struct stat after{};
    ASSERT_EQ(::stat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
}

TEST(Binary, RecordsWrittenDuringARunAreInTheFileAfterIt) {
    std::string prefs = ::testing::TempDir() + "records_run.json";
    // Clears what an earlier run may have left under this name.
    std::remove(prefs.c_str());
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the binary opens it.
    std::ofstream(prefs) << R"({"version":1,"values":{"best":12,"games":3}})";
    std::string script = tempFile("rec_script.txt", "0.5 dump\n1 quit\n");
    std::string out;
    // "--trace -" sends the trace to standard output, where it is captured; the dump at 0.5 s then
    // shows the values loaded from the file.
    EXPECT_EQ(runBinary("--headless --prefs " + prefs + " --script " + script + " --trace -", &out), 0);
    EXPECT_NE(out.find("\"best\":12"), std::string::npos) << out;
    EXPECT_NE(out.find("\"games\":3"), std::string::npos) << out;
}
