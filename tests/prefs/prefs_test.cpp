/*
 * Checks the preferences stores from outside, mostly by building a store over a path in a fresh
 * temporary directory and comparing what it returns, what it warns and which bytes it leaves on
 * disk. Most tests put the store in an inner block, because its destructor saves and gives up the
 * file; a check after the block sees the final state, and a second store can then own the same
 * path. Warnings go to a string stream declared before the store, so the stream outlives it.
 * Several tests rely on the store's background writer or change process-wide state such as
 * resource limits and environment variables, so they must not share a process with parallel tests.
 */
#include "platform/prefs/prefs.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "temp_dir.h"

namespace fs = std::filesystem;
using sky::FilePrefs;
using sky::MemoryPrefs;
using sky::Prefs;
using sky::test::readText;
using sky::test::TempDir;
using sky::test::writeText;
using ::testing::HasSubstr;

namespace {

// Counts newline characters, so text without a final newline loses its last line: "a\nb" counts as
// 1. The tests use it to count warnings, which relies on a warning being one line that ends in a
// newline.
int countLines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// The game's keys and the ones these tests write besides.
sky::FilePrefsOptions testKeys(std::initializer_list<const char*> more) {
    // The extra keys are appended to the list a default-constructed options object already holds,
    // so keys such as "best" stay known alongside them.
    sky::FilePrefsOptions o;
    for (const char* k : more) o.keys.push_back(k);
    return o;
}

// Looks for ".bad-" anywhere in a name, whatever number follows, and only directly in dir, not in
// subdirectories. A missing directory throws instead of returning false.
bool anySetAside(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".bad-") != std::string::npos) return true;
    return false;
}

// ---- The contract every store keeps ------------------------------------------------

struct StoreKind {
    const char* name;
    // The factory gets the directory and the warning stream by reference. A store may go on using
    // both until its destructor has run, so they must outlive what it returns.
    std::function<std::unique_ptr<Prefs>(const TempDir&, std::ostream&)> make;
    // The test log names the case instead of dumping its bytes.
    friend void PrintTo(const StoreKind& k, std::ostream* os) { *os << k.name; }
};

class PrefsContract : public ::testing::TestWithParam<StoreKind> {
protected:
    // Fixture members outlive the store, which is a local of the test body; a save made by its
    // destructor still finds the directory and the stream alive.
    TempDir dir;
    std::ostringstream warnings;
};

// Holds for the memory and the file store alike, so it looks only at values read back and at
// warnings, never at a file. The two writes to "best" show that the later one wins, and the two
// limits show that the full 32-bit range passes through unchanged.
TEST_P(PrefsContract, AbsentKeysReadZeroAndWritesReplaceExactKeys) {
    auto prefs = GetParam().make(dir, warnings);
    for (const char* key : {"best", "streak", "games", "cubes", "played", "ad", "graphics", ""})
        EXPECT_EQ(prefs->getInt(key), 0) << key;

    prefs->setInt("best", 12);
    prefs->setInt("best", 40);
    prefs->setInt("ad", -2);
    prefs->setInt("low", INT32_MIN);
    prefs->setInt("high", INT32_MAX);
    EXPECT_EQ(prefs->getInt("best"), 40);
    EXPECT_EQ(prefs->getInt("ad"), -2);
    EXPECT_EQ(prefs->getInt("low"), INT32_MIN);
    EXPECT_EQ(prefs->getInt("high"), INT32_MAX);
    // Exact comparison: neither case nor a prefix matches.
    EXPECT_EQ(prefs->getInt("Best"), 0);
    // "bes" is a prefix of a stored key and "best " extends one; both must read as absent, in case
    // a lookup ever compares only part of the key.
    EXPECT_EQ(prefs->getInt("bes"), 0);
    EXPECT_EQ(prefs->getInt("best "), 0);
    // Saving must not disturb the values in memory, so the same read has to give 40 before and
    // after.
    prefs->flush();
    EXPECT_EQ(prefs->getInt("best"), 40);
    EXPECT_EQ(warnings.str(), "");
}

// The last argument turns the kind's name into the test's name. Test names allow only letters,
// digits and underscores, and must be unique within the suite, so a new StoreKind needs such a
// name.
INSTANTIATE_TEST_SUITE_P(
    Stores, PrefsContract,
    ::testing::Values(
        StoreKind{"Memory", [](const TempDir&, std::ostream&) -> std::unique_ptr<Prefs> {
                      return std::make_unique<MemoryPrefs>();
                  }},
        StoreKind{"File", [](const TempDir& d, std::ostream& w) -> std::unique_ptr<Prefs> {
                      return std::make_unique<FilePrefs>(d / "prefs.json", w);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Persistence --------------------------------------------------------------------

TEST(FilePrefs, ValuesSurviveIntoTheNextInstanceThroughDestruction) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    std::ostringstream warnings;
    const std::map<std::string, int32_t> written = {
        {"best", 12}, {"games", -1}, {"low", INT32_MIN}, {"high", INT32_MAX},
        // Keys the JSON text has to escape.
        {"quote\"back\\slash", 3}, {"caf\xc3\xa9", 4}, {"tab\tnew\nline", 5}};
    // A file store saves only the keys it was told about, so the odd ones have to be listed or
    // they would vanish on exit. "best" and "games" end up in the list twice, which the store must
    // tolerate.
    const auto keys = [&] {
        sky::FilePrefsOptions o;
        for (const auto& [k, v] : written) o.keys.push_back(k);
        return o;
    };
    {
        FilePrefs prefs(file, warnings, keys());
        for (const auto& [k, v] : written) prefs.setInt(k, v);
        // No flush: the destructor saves, immediately, not after the writer's delay.
    }
    ASSERT_TRUE(fs::exists(file));
    {
        // Opens the path only after the first store is gone; while that one lived, this one would
        // warn and keep its writes in memory.
        FilePrefs again(file, warnings, keys());
        for (const auto& [k, v] : written) EXPECT_EQ(again.getInt(k), v) << k;
        EXPECT_EQ(again.getInt("missing"), 0);
        again.setInt("best", 13);
    }
    // The second run changed "best" alone, so finding "games" still at -1 shows that a save writes
    // the loaded values along with the new one.
    FilePrefs third(file, warnings, keys());
    EXPECT_EQ(third.getInt("best"), 13);
    EXPECT_EQ(third.getInt("games"), -1);
    EXPECT_EQ(warnings.str(), "");
}

TEST(FilePrefs, FlushPutsEveryWriteInTheFileWhileTheStoreLives) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    std::ostringstream warnings;
    FilePrefs prefs(file, warnings);
    // Flushes at 100, 200, 300, 400 and 500. The reader opens the file straight after flush
    // returns, so flush must not return before the new contents are in place.
    for (int32_t v = 1; v <= 500; ++v) {
        prefs.setInt("cubes", v);
        if (v % 100 == 0) {
            prefs.flush();
            // A second game reads the file as it stands on disk now (and, the
            // first one running, keeps its own writes in memory).
            std::ostringstream w2;
            // Gets its own stream because it warns about the running game, while the owner's
            // stream must stay empty to the end.
            FilePrefs reader(file, w2);
            EXPECT_EQ(reader.getInt("cubes"), v);
            EXPECT_THAT(w2.str(), HasSubstr("in use by another running game"));
        }
    }
    EXPECT_EQ(warnings.str(), "");
    // Five saves and five readers must leave no temporary or set-aside file behind. The lock file
    // is allowed because the owning store is still alive here.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_THAT(e.path().filename().string(), ::testing::AnyOf("prefs.json", "prefs.json.lock"));
}

TEST(FilePrefs, CreatesMissingDirectories) {
    TempDir dir;
    // Three levels are missing below the temporary directory, so creating just the immediate
    // parent would not be enough.
    const fs::path file = dir.path() / "a" / "b" / "skyshaft" / "prefs.json";
    std::ostringstream warnings;
    {
        FilePrefs prefs(file, warnings);  // a missing file is a fresh start, not an error
        EXPECT_EQ(prefs.getInt("best"), 0);
        prefs.setInt("best", 7);
        prefs.flush();
        EXPECT_TRUE(fs::is_regular_file(file));
    }
    FilePrefs again(file, warnings);
    EXPECT_EQ(again.getInt("best"), 7);
    EXPECT_EQ(warnings.str(), "");
}

TEST(FilePrefs, AFileInTheWrittenFormatIsReadBack) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    // The keys stand in the order best, graphics, ad, and the save below must produce ad, best,
    // graphics. That pins the sorted order as well as the change of "best" from 12 to 20.
    writeText(file, R"({"values":{"best":12,"graphics":1,"ad":-3},"version":1})");
    std::ostringstream warnings;
    FilePrefs prefs(file, warnings);
    EXPECT_EQ(prefs.getInt("best"), 12);
    EXPECT_EQ(prefs.getInt("graphics"), 1);
    EXPECT_EQ(prefs.getInt("ad"), -3);
    prefs.setInt("best", 20);
    prefs.flush();
    // What we write is the documented shape on one line, readable by anything that knows it.
    EXPECT_EQ(readText(file), "{\"values\":{\"ad\":-3,\"best\":20,\"graphics\":1},\"version\":1}\n");
    EXPECT_EQ(warnings.str(), "");
}

TEST(FilePrefs, KeepsOnlyTheGamesKeysSoItsFileNeverOutgrowsItsReader) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    // Someone else's keys, hundreds of kilobytes of them in all, beside ours.
    std::string text = R"({"version":1,"values":{"best":12,"played":1)";
    // The finished text is 57,825 bytes, still below the 64 KiB above which a file is refused
    // whole. A longer key or a higher count could cross that limit, and the test would then
    // exercise the size check instead of the filtering of keys.
    for (int i = 0; i < 3000; ++i) text += ",\"stranger" + std::to_string(i) + "\":" + std::to_string(i);
    text += "}}";
    writeText(file, text);
    std::ostringstream warnings;
    {
        FilePrefs prefs(file, warnings);
        EXPECT_EQ(prefs.getInt("best"), 12);
        EXPECT_EQ(prefs.getInt("stranger7"), 0);
        prefs.setInt("newcomer", 5);  // read back in this run, never saved
        EXPECT_EQ(prefs.getInt("newcomer"), 5);
        // A known key written in the same run as "newcomer" shows that the save happened and left
        // out only the unknown ones. "played" was never touched and must come through from the old
        // file.
        prefs.setInt("cubes", 3);
    }
    EXPECT_EQ(readText(file), "{\"values\":{\"best\":12,\"cubes\":3,\"played\":1},\"version\":1}\n");
    EXPECT_EQ(warnings.str(), "");
}

// ---- Damaged files ------------------------------------------------------------------

struct BadFile {
    const char* label;
    std::string content;
    const char* problem;  // must appear in the warning
    // What must still be readable after the damage. It stays empty where the file as a whole is
    // refused, and holds the good neighbours where only single values are bad.
    std::map<std::string, int32_t> kept;
    friend void PrintTo(const BadFile& c, std::ostream* os) { *os << c.label; }
};

class FilePrefsDamaged : public ::testing::TestWithParam<BadFile> {};

TEST_P(FilePrefsDamaged, IsMovedAsideWithOneWarningAndKeepsTheValidValues) {
    const BadFile& c = GetParam();
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    writeText(file, c.content);
    std::ostringstream warnings;
    // "low" has to be a known key or its value would not be kept. "bad" is listed too, so that its
    // reading 0 comes from its value and not from the key being unknown.
    const auto keys = [] { return testKeys({"bad", "low", "x", "y"}); };
    {
        FilePrefs prefs(file, warnings, keys());
        for (const auto& [k, v] : c.kept) EXPECT_EQ(prefs.getInt(k), v) << k;
        EXPECT_EQ(prefs.getInt("bad"), 0);

        // Taken while the store is alive and before anything is written or flushed: setting the
        // file aside and warning about it belong to construction.
        const std::string w = warnings.str();
        EXPECT_EQ(countLines(w), 1) << w;
        EXPECT_EQ(w.back(), '\n');
        EXPECT_THAT(w, HasSubstr(file.string()));
        EXPECT_THAT(w, HasSubstr(c.problem)) << w;
        EXPECT_THAT(w, HasSubstr("prefs.json.bad-1"));
    }
    // The damaged file is kept byte for byte; a good file with the kept values replaces it.
    EXPECT_EQ(readText(dir / "prefs.json.bad-1"), c.content);
    // A separate stream shows that the second start has nothing to report. No value was set in the
    // first run, so the good file comes from the recovery itself and not from a later write.
    std::ostringstream again;
    FilePrefs reread(file, again, keys());
    EXPECT_EQ(again.str(), "");
    for (const auto& [k, v] : c.kept) EXPECT_EQ(reread.getInt(k), v) << k;
    EXPECT_EQ(reread.getInt("bad"), 0);
}

// Damage to the structure, a wrong version, a duplicate key or an overflowing number costs the
// whole file; a value of the wrong type or range costs only itself. TooSmall puts -2147483649, one
// below the range, beside -2147483648, which just fits. SeveralBad has three bad values, so the
// warning describes one and counts 2 more. In BeyondDouble, column 31 is where 1e999 begins, after
// 30 characters of text.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilePrefsDamaged,
    ::testing::Values(
        BadFile{"Empty", "", "empty file", {}},
        BadFile{"Truncated", R"({"version":1,"values":{"best":12,"cub)", "not valid JSON", {}},
        BadFile{"NotJson", "best=12\n", "not valid JSON", {}},
        BadFile{"Binary", std::string("\0\xff\xfe{", 4), "not valid JSON", {}},
        BadFile{"TrailingGarbage", R"({"version":1,"values":{"best":1}} x)", "not valid JSON", {}},
        BadFile{"Array", "[1,2,3]", "not a JSON object", {}},
        BadFile{"Number", "12", "not a JSON object", {}},
        BadFile{"NoVersion", R"({"values":{"best":12}})", "no \"version\"", {}},
        BadFile{"FutureVersion", R"({"version":2,"values":{"best":12}})", "unsupported version 2", {}},
        BadFile{"VersionText", R"({"version":"1","values":{"best":12}})", "unsupported version \"1\"", {}},
        BadFile{"NoValues", R"({"version":1})", "no \"values\" object", {}},
        BadFile{"ValuesArray", R"({"version":1,"values":[12]})", "no \"values\" object", {}},
        BadFile{"Fraction", R"({"version":1,"values":{"best":12,"bad":1.5,"ad":-3}})",
                "value of \"bad\" is not a 32-bit integer: 1.5", {{"best", 12}, {"ad", -3}}},
        BadFile{"WholeFloat", R"({"version":1,"values":{"bad":2.0,"best":4}})",
                "value of \"bad\" is not a 32-bit integer", {{"best", 4}}},
        BadFile{"Text", R"({"version":1,"values":{"bad":"x","cubes":9}})",
                "value of \"bad\" is not a 32-bit integer: \"x\"", {{"cubes", 9}}},
        BadFile{"TooLarge", R"({"version":1,"values":{"bad":3000000000,"games":2}})",
                "value of \"bad\" is not a 32-bit integer: 3000000000", {{"games", 2}}},
        BadFile{"TooSmall", R"({"version":1,"values":{"bad":-2147483649,"low":-2147483648}})",
                "-2147483649", {{"low", INT32_MIN}}},
        BadFile{"Boolean", R"({"version":1,"values":{"bad":true,"graphics":1}})",
                "not a 32-bit integer: true", {{"graphics", 1}}},
        BadFile{"SeveralBad", R"({"version":1,"values":{"bad":null,"x":[1],"y":{},"best":5}})",
                "(and 2 more bad values)", {{"best", 5}}},
        // Beyond what a double holds: refused by the file's own rules, not the library's message.
        BadFile{"BeyondDouble", R"({"version":1,"values":{"best":1e999}})", "line 1, column 31: number overflow", {}},
        BadFile{"DuplicateKey", R"({"version":1,"values":{"best":1,"best":900}})",
                "key \"best\" given twice in values", {}},
        // Nested far deeper than any stack would take, had it been built.
        BadFile{"DeepArray", R"({"version":1,"values":{"best":)" + std::string(60000, '['), "nested deeper than 8 levels",
                {}},
        BadFile{"DeepObject", [] {
                    std::string t;
                    // Five characters 12,000 times make 60,000 bytes, below the 64 KiB limit, so
                    // the refusal comes from the depth and not the size. DeepArray stays under it
                    // in the same way, with 60,000 brackets after a short start.
                    for (int i = 0; i < 12000; ++i) t += "{\"a\":";
                    return t;
                }(),
                "nested deeper than 8 levels at a.a.a.a.a.a.a", {}},
        BadFile{"Oversized", R"({"version":1,"values":{"best":4})" + std::string(70 * 1024, ' ') + "}",
                "larger than 64 KiB", {}}),
    [](const auto& info) { return std::string(info.param.label); });

// What a player's machine can hold at the path besides a file. Each is left as
// it is; the game warns once and keeps its records in memory for the run.
struct NotAFile {
    const char* label;
    const char* kind;                        // in the warning
    // Runs before the store exists and must leave its object exactly at the given path. Returning
    // false skips the case, which is how a run without the needed rights passes over the device.
    std::function<bool(const fs::path&)> make;  // false: cannot be made here
    friend void PrintTo(const NotAFile& c, std::ostream* os) { *os << c.label; }
};

class FilePrefsNotAFile : public ::testing::TestWithParam<NotAFile> {};

TEST_P(FilePrefsNotAFile, IsRefusedWithOneWarningAndLeftAsItWas) {
    const NotAFile& c = GetParam();
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    if (!c.make(file)) GTEST_SKIP() << "cannot make " << c.kind << " here";
    // lstat describes the name itself and does not follow a link, so the Link case compares the
    // link before and after, not its target.
    struct stat before{};
    ASSERT_EQ(::lstat(file.c_str(), &before), 0);
    std::ostringstream warnings;
    {
        FilePrefs prefs(file, warnings);  // a FIFO would block an open that waits for a writer
        EXPECT_FALSE(prefs.saves());
        // Tells most in the Link case: the target is a valid file with "best" at 9, so reading 0
        // shows that the link was not followed.
        EXPECT_EQ(prefs.getInt("best"), 0);
        prefs.setInt("best", 3);
        prefs.flush();
        EXPECT_EQ(prefs.getInt("best"), 3);
    }
    // Read after the store is gone, so a second warning from the flush or from the destructor
    // would be counted as well.
    const std::string w = warnings.str();
    EXPECT_EQ(countLines(w), 1) << w;
    EXPECT_THAT(w, HasSubstr(file.string()));
    EXPECT_THAT(w, HasSubstr(c.kind));
    EXPECT_THAT(w, HasSubstr("kept in memory for this run"));
    struct stat after{};
    ASSERT_EQ(::lstat(file.c_str(), &after), 0);
    // Saving by renaming a new file over the path would change the inode even if the type stayed
    // the same; equal inode and mode together show that nothing was replaced.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_FALSE(anySetAside(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilePrefsNotAFile,
    ::testing::Values(
        NotAFile{"Directory", "a directory", [](const fs::path& p) { return fs::create_directory(p); }},
        NotAFile{"Fifo", "a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
        NotAFile{"Socket", "a socket",
                 [](const fs::path& p) {
                     sockaddr_un a{};
                     a.sun_family = AF_UNIX;
                     // The path must fit the fixed array with its terminating zero. The strict
                     // comparison leaves room for it, and the strcpy below depends on this check.
                     if (p.string().size() >= sizeof a.sun_path) return false;
                     std::strcpy(a.sun_path, p.c_str());
                     int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                     // bind is what creates the name in the file system. Closing the socket
                     // afterwards does not remove it, so the path stays a socket that nobody
                     // listens on.
                     bool ok = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
                     if (s >= 0) ::close(s);
                     return ok;
                 }},
        // Only root may make one; the game must then never replace it (as with --prefs /dev/null).
        NotAFile{"Device", "a device",
                 [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }},
        NotAFile{"Link", "a symbolic link",
                 [](const fs::path& p) {
                     // The target sits beside the link, because a relative link is resolved from
                     // the link's own directory.
                     writeText(p.parent_path() / "target.json", R"({"version":1,"values":{"best":9}})");
                     fs::create_symlink("target.json", p);
                     return true;
                 }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FilePrefs, ASecondGameOnTheSameFileReadsItButKeepsItsWritesInMemory) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    std::ostringstream firstWarnings, secondWarnings;
    {
        FilePrefs first(file, firstWarnings);
        first.setInt("best", 50);
        // Puts 50 on disk before the second store opens; that store reads the file, not the first
        // one's memory.
        first.flush();
        {
            FilePrefs second(file, secondWarnings);
            EXPECT_FALSE(second.saves());
            EXPECT_EQ(second.getInt("best"), 50);
            second.setInt("best", 70);  // its own run sees it...
            second.flush();
            EXPECT_EQ(second.getInt("best"), 70);
        }
        // Written after the second store has gone, so its exit must neither have saved its 70 nor
        // have taken the file away from the first. The destructor saves this value.
        first.setInt("cubes", 4);
    }
    // ...and the file only ever sees the first game's.
    EXPECT_EQ(readText(file), "{\"values\":{\"best\":50,\"cubes\":4},\"version\":1}\n");
    EXPECT_EQ(firstWarnings.str(), "");
    EXPECT_EQ(countLines(secondWarnings.str()), 1);
    EXPECT_THAT(secondWarnings.str(), HasSubstr(file.string() + " is in use by another running game"));
    // With the first gone, the next game owns the file again.
    std::ostringstream third;
    // Opened while no other store is alive: ownership has to end with the owner's destructor, even
    // if the lock file itself stays on disk.
    FilePrefs next(file, third);
    EXPECT_TRUE(next.saves());
    EXPECT_EQ(third.str(), "");
}

TEST(FilePrefs, SavesNeverWriteThroughAPlantedLinkAndClearWhatKilledSavesLeft) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    const fs::path victim = dir / "victim.txt";
    writeText(victim, "precious");
    // The temporary names an older game used, and one a killed save left.
    fs::create_symlink(victim, dir / "prefs.json.tmp");
    writeText(dir / "prefs.json.tmp-00000000deadbeef", "half a save");
    fs::create_symlink(victim, dir / "prefs.json.tmp-0000000000000001");
    std::ostringstream warnings;
    {
        FilePrefs prefs(file, warnings);
        // Twenty separate saves give a write through one of the links as many chances to show up
        // in victim.txt.
        for (int32_t v = 1; v <= 20; ++v) {
            prefs.setInt("cubes", v);
            prefs.flush();
        }
    }
    EXPECT_EQ(readText(victim), "precious");
    EXPECT_EQ(readText(file), "{\"values\":{\"cubes\":20},\"version\":1}\n");
    EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp-00000000deadbeef"));
    // is_symlink examines the name itself, where exists would follow the link to victim.txt.
    // Clearing must remove the link and leave its target, which the check on "precious" confirms.
    EXPECT_FALSE(fs::is_symlink(dir / "prefs.json.tmp-0000000000000001"));
    EXPECT_EQ(warnings.str(), "");
}

TEST(FilePrefs, RepeatedDamageNeverOverwritesAnEarlierSetAsideFile) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    // Someone else's file already holds the second slot.
    writeText(dir / "prefs.json.bad-2", "older");
    // With slot 2 taken from the start, the first damage goes to bad-1, the second finds 1 and 2
    // in use and goes to bad-3, and the third goes to bad-4.
    const std::string damage[] = {"first damage", "second damage", "third damage"};
    for (const std::string& content : damage) {
        writeText(file, content);
        std::ostringstream warnings;
        // Destroyed at the end of the pass, which frees the file before the next pass overwrites
        // it with new damage.
        FilePrefs prefs(file, warnings);
        EXPECT_EQ(countLines(warnings.str()), 1);
    }
    EXPECT_EQ(readText(dir / "prefs.json.bad-1"), "first damage");
    EXPECT_EQ(readText(dir / "prefs.json.bad-2"), "older");
    EXPECT_EQ(readText(dir / "prefs.json.bad-3"), "second damage");
    EXPECT_EQ(readText(dir / "prefs.json.bad-4"), "third damage");
    // The good file written after the last set-aside is read without a warning.
    std::ostringstream warnings;
    FilePrefs prefs(file, warnings);
    EXPECT_EQ(warnings.str(), "");
    // A fifth slot would mean that the good file from the last recovery had itself been taken for
    // damaged.
    EXPECT_FALSE(fs::exists(dir / "prefs.json.bad-5"));
}

// ---- Saving that fails --------------------------------------------------------------

TEST(FilePrefs, AFailedSaveIsReportedOnceKeepsTheValuesAndIsRetried) {
    TempDir dir;
    // A plain file where the directory should be: nothing can be created below it.
    const fs::path blocker = dir / "skyshaft";
    writeText(blocker, "not a directory");
    const fs::path file = blocker / "prefs.json";
    std::ostringstream warnings;
    {
        FilePrefs prefs(file, warnings);
        EXPECT_EQ(warnings.str(), "");  // nothing there yet is a fresh start
        prefs.setInt("best", 9);
        prefs.flush();  // returns although the save cannot succeed
        EXPECT_EQ(prefs.getInt("best"), 9);
        prefs.setInt("best", 10);
        prefs.flush();
        // Two flushes have failed by now with different values, yet the warning appears once;
        // repeating it for each attempt would flood the log.
        EXPECT_EQ(countLines(warnings.str()), 1) << warnings.str();
        EXPECT_THAT(warnings.str(), HasSubstr("could not save " + file.string()));

        // The obstacle goes away: the next flush saves everything.
        fs::remove(blocker);
        // Only "cubes" is set after the obstacle is gone. "best" must still reach the file as 10,
        // its latest value, so a failed save has to leave its values waiting for the next one.
        prefs.setInt("cubes", 1);
        prefs.flush();
        // The owner is still running, so this reader warns that the file is in use. Its own stream
        // keeps that out of the count checked at the end.
        std::ostringstream w2;
        FilePrefs reader(file, w2);
        EXPECT_EQ(reader.getInt("best"), 10);
        EXPECT_EQ(reader.getInt("cubes"), 1);
    }
    EXPECT_EQ(countLines(warnings.str()), 1) << warnings.str();
}

TEST(FilePrefs, AFullDiskKeepsTheOldFileAndTheValuesWithOneWarning) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    writeText(file, R"({"version":1,"values":{"best":12}})");
    std::ostringstream warnings;
    // Writes beyond 8 bytes fail as on a full disk (EFBIG instead of ENOSPC).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    // Only the soft limit is lowered. A process may raise its soft limit again up to the unchanged
    // hard one without special rights, which is how the old limit comes back below.
    tiny.rlim_cur = 8;
    {
        FilePrefs prefs(file, warnings);
        // Set only after the store has loaded, so the failures come from the saves alone. The
        // limit covers the whole process, and therefore the background writer too.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
        prefs.setInt("best", 40);
        prefs.flush();
        prefs.setInt("best", 41);
        prefs.flush();
        EXPECT_EQ(prefs.getInt("best"), 41);
        // Compares the raw text. The original has "version" first, whereas a save puts "values"
        // first, so even a rewrite with the same value would be noticed.
        EXPECT_EQ(readText(file), R"({"version":1,"values":{"best":12}})");
        ::setrlimit(RLIMIT_FSIZE, &old);
    }
    // Runs after the destructor's save. The limit was lifted inside the block for that save's
    // sake; lifted any later, it would fail as well and 41 would be lost.
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(countLines(warnings.str()), 1) << warnings.str();
    EXPECT_THAT(warnings.str(), HasSubstr("could not save " + file.string()));
    // Space again by the exit: the destructor's save put the last value in.
    EXPECT_EQ(FilePrefs(file, warnings).getInt("best"), 41);
    // The failed saves must have removed their partly written temporary files.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_THAT(e.path().filename().string(), ::testing::AnyOf("prefs.json", "prefs.json.lock"));
}

TEST(FilePrefs, ReadsAndWritesDoNotWaitForASaveStuckInTheFileSystem) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    std::mutex m;
    std::condition_variable cv;
    // All three flags are shared by the test thread and the thread doing the save, and are read
    // and written only with m held.
    bool writerInside = false, gameDone = false, watchdogFired = false;
    sky::FilePrefsOptions options;
    // The first save stops inside the file system, as on a stalled disk, until
    // the game thread is done. The timeout only turns a blocked game thread into
    // a failure instead of a hung test.
    options.duringSave = [&, first = true]() mutable {
        // The flag lives in the closure, so only the first save stops here; later ones, including
        // the final flush, pass straight through.
        if (!first) return;
        first = false;
        std::unique_lock lock(m);
        writerInside = true;
        cv.notify_all();
        // Waiting releases m, which lets the test thread take it to set gameDone. The result is
        // false only if gameDone is still unset after 20 seconds.
        if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return gameDone; })) watchdogFired = true;
    };
    std::ostringstream warnings;
    {
        // The hook refers to m, cv and the flags, so they are declared before the store and
        // outlive any save it makes.
        FilePrefs prefs(file, warnings, options);
        // No flush here: the background writer has to start this save, because a flush would hold
        // the test thread until the hook timed out.
        prefs.setInt("cubes", 1);
        {
            std::unique_lock lock(m);
            // The condition is checked before sleeping, so a save that reached the hook before
            // this wait began is not missed.
            cv.wait(lock, [&] { return writerInside; });
        }
        // The writer is inside its save now and cannot leave it until we say so.
        prefs.setInt("best", 77);
        // Read while the save is still held. Both the new value and the one being saved must be
        // available from memory.
        EXPECT_EQ(prefs.getInt("best"), 77);
        EXPECT_EQ(prefs.getInt("cubes"), 1);
        {
            std::lock_guard lock(m);
            gameDone = true;
            // Checked with m held. If the set or the reads above had waited for the save, they
            // could have gone on only after the 20 seconds, and the flag would be set by now.
            EXPECT_FALSE(watchdogFired) << "a read or write waited for the disk";
        }
        cv.notify_all();
        // "best" was set while the first save was under way, so this flush must bring it to the
        // file along with "cubes".
        prefs.flush();
    }
    FilePrefs again(file, warnings);
    EXPECT_EQ(again.getInt("best"), 77);
    EXPECT_EQ(again.getInt("cubes"), 1);
    EXPECT_EQ(warnings.str(), "");
}

// ---- Where the file lives -----------------------------------------------------------

class ScopedEnv {
public:
    // A null value removes the variable for the lifetime of the object, while an empty string sets
    // it to empty; the path tests need both. The name is kept as a pointer, so it must outlive the
    // object, as a literal does.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string because the pointer from getenv may stop being valid once the
        // variable is changed below.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    // Empty means the variable was not set before. The destructor then removes it again instead of
    // leaving it set to an empty string.
    std::optional<std::string> old_;
};

TEST(DefaultPaths, FollowTheirXdgFolderElseHome) {
    ScopedEnv home("HOME", "/home/pilot");
    {
        ScopedEnv data("XDG_DATA_HOME", "/data/xdg");
        ScopedEnv cache("XDG_CACHE_HOME", "/cache/xdg");
        EXPECT_EQ(sky::defaultPrefsPath(), fs::path("/data/xdg/skyshaft/prefs.json"));
        EXPECT_EQ(sky::defaultCachePath("programs.bin"), fs::path("/cache/xdg/skyshaft/programs.bin"));
    }
    // Unset, empty and relative values must all lead to the folders under HOME: only an absolute
    // path counts.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        // Built anew for each value and undone at the end of the pass, so one setting does not
        // carry over to the next.
        ScopedEnv data("XDG_DATA_HOME", ignored);
        ScopedEnv cache("XDG_CACHE_HOME", ignored);
        EXPECT_EQ(sky::defaultPrefsPath(), fs::path("/home/pilot/.local/share/skyshaft/prefs.json"))
            << (ignored ? ignored : "(unset)");
        EXPECT_EQ(sky::defaultCachePath("programs.bin"), fs::path("/home/pilot/.cache/skyshaft/programs.bin"))
            << (ignored ? ignored : "(unset)");
    }
}

}  // namespace
