#include "platform/prefs/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

int countLines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// ---- The contract every store keeps ------------------------------------------------

struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<Prefs>(const TempDir&, std::ostream&)> make;
};

class PrefsContract : public ::testing::TestWithParam<StoreKind> {
protected:
    TempDir dir;
    std::ostringstream warnings;
};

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
    EXPECT_EQ(prefs->getInt("bes"), 0);
    EXPECT_EQ(prefs->getInt("best "), 0);
    prefs->flush();
    EXPECT_EQ(prefs->getInt("best"), 40);
    EXPECT_EQ(warnings.str(), "");
}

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
    {
        FilePrefs prefs(file, warnings);
        for (const auto& [k, v] : written) prefs.setInt(k, v);
        // No flush: the destructor saves, immediately, not after the writer's delay.
    }
    ASSERT_TRUE(fs::exists(file));
    {
        FilePrefs again(file, warnings);
        for (const auto& [k, v] : written) EXPECT_EQ(again.getInt(k), v) << k;
        EXPECT_EQ(again.getInt("missing"), 0);
        again.setInt("best", 13);
    }
    FilePrefs third(file, warnings);
    EXPECT_EQ(third.getInt("best"), 13);
    EXPECT_EQ(third.getInt("games"), -1);
    EXPECT_EQ(warnings.str(), "");
}

TEST(FilePrefs, FlushPutsEveryWriteInTheFileWhileTheStoreLives) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    std::ostringstream warnings;
    FilePrefs prefs(file, warnings);
    for (int32_t v = 1; v <= 500; ++v) {
        prefs.setInt("cubes", v);
        if (v % 100 == 0) {
            prefs.flush();
            // Another instance reads the file as it stands on disk now.
            std::ostringstream w2;
            FilePrefs reader(file, w2);
            EXPECT_EQ(reader.getInt("cubes"), v);
            EXPECT_EQ(w2.str(), "");
        }
    }
    EXPECT_EQ(warnings.str(), "");
    EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
}

TEST(FilePrefs, CreatesMissingDirectories) {
    TempDir dir;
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
    writeText(file, R"({"values":{"best":12,"graphics":1,"ad":-3},"version":1})");
    std::ostringstream warnings;
    FilePrefs prefs(file, warnings);
    EXPECT_EQ(prefs.getInt("best"), 12);
    EXPECT_EQ(prefs.getInt("graphics"), 1);
    EXPECT_EQ(prefs.getInt("ad"), -3);
    prefs.setInt("best", 20);
    prefs.flush();
    // What we write is the documented shape, readable by anything that knows it.
    EXPECT_THAT(readText(file), HasSubstr("\"version\": 1"));
    EXPECT_THAT(readText(file), HasSubstr("\"best\": 20"));
    EXPECT_EQ(warnings.str(), "");
}

// ---- Damaged files ------------------------------------------------------------------

struct BadFile {
    const char* label;
    std::string content;
    const char* problem;  // must appear in the warning
    std::map<std::string, int32_t> kept;
};

class FilePrefsDamaged : public ::testing::TestWithParam<BadFile> {};

TEST_P(FilePrefsDamaged, IsMovedAsideWithOneWarningAndKeepsTheValidValues) {
    const BadFile& c = GetParam();
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    writeText(file, c.content);
    std::ostringstream warnings;
    {
        FilePrefs prefs(file, warnings);
        for (const auto& [k, v] : c.kept) EXPECT_EQ(prefs.getInt(k), v) << k;
        EXPECT_EQ(prefs.getInt("bad"), 0);

        const std::string w = warnings.str();
        EXPECT_EQ(countLines(w), 1) << w;
        EXPECT_EQ(w.back(), '\n');
        EXPECT_THAT(w, HasSubstr(file.string()));
        EXPECT_THAT(w, HasSubstr(c.problem));
        EXPECT_THAT(w, HasSubstr("prefs.json.bad-1"));
    }
    // The damaged file is kept byte for byte; a good file with the kept values replaces it.
    EXPECT_EQ(readText(dir / "prefs.json.bad-1"), c.content);
    std::ostringstream again;
    FilePrefs reread(file, again);
    EXPECT_EQ(again.str(), "");
    for (const auto& [k, v] : c.kept) EXPECT_EQ(reread.getInt(k), v) << k;
    EXPECT_EQ(reread.getInt("bad"), 0);
}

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
                "(and 2 more bad values)", {{"best", 5}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FilePrefs, ADirectoryInPlaceOfTheFileIsMovedAside) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    fs::create_directory(file);
    std::ostringstream warnings;
    {
        FilePrefs prefs(file, warnings);
        prefs.setInt("best", 3);
    }
    EXPECT_THAT(warnings.str(), HasSubstr("not a regular file"));
    EXPECT_TRUE(fs::is_directory(dir / "prefs.json.bad-1"));
    EXPECT_EQ(FilePrefs(file, warnings).getInt("best"), 3);
}

TEST(FilePrefs, RepeatedDamageNeverOverwritesAnEarlierSetAsideFile) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    // Someone else's file already holds the second slot.
    writeText(dir / "prefs.json.bad-2", "older");
    const std::string damage[] = {"first damage", "second damage", "third damage"};
    for (const std::string& content : damage) {
        writeText(file, content);
        std::ostringstream warnings;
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
        EXPECT_EQ(countLines(warnings.str()), 1) << warnings.str();
        EXPECT_THAT(warnings.str(), HasSubstr("could not save " + file.string()));

        // The obstacle goes away: the next flush saves everything.
        fs::remove(blocker);
        prefs.setInt("cubes", 1);
        prefs.flush();
        std::ostringstream w2;
        FilePrefs reader(file, w2);
        EXPECT_EQ(reader.getInt("best"), 10);
        EXPECT_EQ(reader.getInt("cubes"), 1);
    }
    EXPECT_EQ(countLines(warnings.str()), 1) << warnings.str();
}

TEST(FilePrefs, ReadsAndWritesDoNotWaitForASaveStuckInTheFileSystem) {
    TempDir dir;
    const fs::path file = dir / "prefs.json";
    const fs::path tmp = dir / "prefs.json.tmp";
    // A FIFO where the writer puts its temp file: the save blocks in open() until
    // we read, and in write() once the pipe is full, for as long as we like.
    ASSERT_EQ(::mkfifo(tmp.c_str(), 0600), 0);

    std::mutex m;
    std::condition_variable cv;
    bool writerInside = false, gameDone = false, watchdogFired = false;
    std::string fifoText;
    std::thread reader([&] {
        int fd = ::open(tmp.c_str(), O_RDONLY);  // returns once the writer opened it
        ::unlink(tmp.c_str());                   // later saves get an ordinary file
        std::unique_lock lock(m);
        writerInside = true;
        cv.notify_all();
        // Keep the writer stuck until the game thread is done. The timeout only
        // turns a blocked game thread into a failure instead of a hung test.
        if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return gameDone; }))
            watchdogFired = true;
        lock.unlock();
        char buf[65536];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) fifoText.append(buf, static_cast<size_t>(n));
        ::close(fd);
    });

    std::ostringstream warnings;
    {
        FilePrefs prefs(file, warnings);
        // Far more than a pipe holds, so the save cannot finish on its own.
        for (int i = 0; i < 20000; ++i) prefs.setInt("key" + std::to_string(i), i);
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return writerInside; });
        }
        // The writer is inside its save now and cannot leave it until we read.
        prefs.setInt("best", 77);
        EXPECT_EQ(prefs.getInt("best"), 77);
        EXPECT_EQ(prefs.getInt("key19999"), 19999);
        {
            std::lock_guard lock(m);
            gameDone = true;
            EXPECT_FALSE(watchdogFired) << "a read or write waited for the disk";
        }
        cv.notify_all();
        reader.join();
        // The stuck save went to the FIFO, which cannot be synced: it fails and
        // is reported; this flush saves everything to a real file.
        prefs.flush();
    }
    EXPECT_GT(fifoText.size(), size_t{65536});
    EXPECT_THAT(warnings.str(), HasSubstr("could not save"));
    std::ostringstream w2;
    FilePrefs again(file, w2);
    EXPECT_EQ(again.getInt("best"), 77);
    EXPECT_EQ(again.getInt("key12345"), 12345);
    EXPECT_EQ(w2.str(), "");
}

// ---- Where the file lives -----------------------------------------------------------

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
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
    std::optional<std::string> old_;
};

TEST(DefaultPrefsPath, FollowsXdgDataHomeElseHome) {
    ScopedEnv home("HOME", "/home/pilot");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
        EXPECT_EQ(sky::defaultPrefsPath(), fs::path("/data/xdg/skyshaft/prefs.json"));
    }
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/dir"}) {
        ScopedEnv xdg("XDG_DATA_HOME", ignored);
        EXPECT_EQ(sky::defaultPrefsPath(), fs::path("/home/pilot/.local/share/skyshaft/prefs.json"))
            << (ignored ? ignored : "(unset)");
    }
}

}  // namespace
