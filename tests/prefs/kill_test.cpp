// Kills a process that keeps writing preferences, at random instants, and
// checks what it leaves behind: always a complete, readable file, holding at
// least every write made more than a second before the kill. Some starts find
// the file damaged (one value spoilt): a kill at any instant after such a start
// must still leave every value that could be read from it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/prefs/prefs.h"
#include "prefs_writer_protocol.h"
#include "temp_dir.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sky::test::WriterRecord;

namespace {

constexpr unsigned kSeed = 20240611;
constexpr int kLanes = 10;        // children running side by side, each with its own file
constexpr int kKillsPerLane = 20;  // 200 kills in all
constexpr auto kMayLose = 1s;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct LaneStats {
    int kills = 0;
    int longRuns = 0;        // kills where the one-second bound constrained the result
    int64_t worstLagNs = 0;  // oldest write not yet in the file at a kill
    int damagedStarts = 0;
    int foundStillDamaged = 0;  // kills before the child had replaced the damaged file
    std::vector<std::string> failures;
};

void readAvailable(int fd, std::string& into, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) into.append(buf, static_cast<size_t>(n));
}

// Odd lanes flush after every write, so kills mostly land inside a save (temp
// file half written, not yet renamed, directory not yet synced); even lanes
// leave the saving to the background writer.
void runLane(int lane, const fs::path& dir, LaneStats& stats) {
    std::mt19937 rng(kSeed + static_cast<unsigned>(lane));
    const bool flushEach = lane % 2 == 1;
    const fs::path file = dir / "prefs.json";
    const std::string fileArg = file.string();
    int32_t previous = 0;  // the counter the last kill left in the file

    for (int kill = 0; kill < kKillsPerLane; ++kill) {
        bool damaged = false;
        auto fail = [&](const std::string& what) {
            std::ostringstream s;
            s << "lane " << lane << " kill " << kill << (damaged ? " (damaged start)" : "") << ": " << what;
            stats.failures.push_back(s.str());
        };
        // Most kills land early (starting up, first saves); some after well over
        // a second of writing, where the file must have caught up.
        const bool longRun = std::uniform_int_distribution<int>(0, 4)(rng) == 0;
        int delayMs = longRun ? std::uniform_int_distribution<int>(1100, 1600)(rng)
                                    : std::uniform_int_distribution<int>(0, 300)(rng);
        // A quarter of the starts find the records damaged, with the values so far
        // still readable beside the spoilt one; the kill then lands mostly while
        // the child sets the file aside and saves the good copy.
        damaged = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
        if (damaged) {
            std::string text = "{\"version\":1,\"values\":{\"" + std::string(sky::test::kBrokenKey) + "\":\"x\"";
            text += ",\"" + std::string(sky::test::kCounterKey) + "\":" + std::to_string(previous);
            if (previous > 0)
                for (int i = 0; i < sky::test::kFillerCount; ++i)
                    text += ",\"" + sky::test::fillerKey(i) + "\":" + std::to_string(sky::test::fillerValue(i));
            text += "}}";
            sky::test::writeText(file, text);
            ++stats.damagedStarts;
            // Half of those kills within the first milliseconds: while the file is
            // read, linked aside and its good copy written.
            if (!longRun && std::uniform_int_distribution<int>(0, 1)(rng) == 0)
                delayMs = std::uniform_int_distribution<int>(0, 6)(rng);
        }

        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return fail("pipe2 failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        char* argv[] = {const_cast<char*>(SKY_PREFS_WRITER), const_cast<char*>(fileArg.c_str()),
                        flushEach ? const_cast<char*>("flush") : nullptr, nullptr};
        pid_t pid = -1;
        int rc = ::posix_spawn(&pid, SKY_PREFS_WRITER, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            return fail(std::string("posix_spawn: ") + std::strerror(rc));
        }

        std::string data;
        const int64_t deadline = nowNs() + int64_t{delayMs} * 1'000'000;
        for (int64_t left; (left = deadline - nowNs()) > 0;)
            readAvailable(fds[0], data, static_cast<int>(std::max<int64_t>(1, left / 1'000'000)));
        const int64_t killedAt = nowNs();
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        char buf[4096];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) data.append(buf, static_cast<size_t>(n));
        ::close(fds[0]);
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            return fail("the writer ended by itself, status " + std::to_string(status));
        ++stats.kills;

        // What the child reported writing, and when each write had returned.
        if (data.size() % sizeof(WriterRecord) != 0) return fail("partial report record");
        std::vector<WriterRecord> records(data.size() / sizeof(WriterRecord));
        if (!data.empty()) std::memcpy(records.data(), data.data(), data.size());

        // The file as the next launch would find it.
        std::ostringstream warnings;
        int32_t stored = 0;
        bool fillersOk = true;
        {
            sky::FilePrefs reader(file, warnings, sky::test::writerKeys());
            stored = reader.getInt(sky::test::kCounterKey);
            for (int i = 0; i < sky::test::kFillerCount; ++i)
                fillersOk = fillersOk && reader.getInt(sky::test::fillerKey(i)) == sky::test::fillerValue(i);
        }
        // A kill before the child's good copy replaced a damaged file leaves that
        // file in place, still damaged: the reader then sets it aside in turn.
        if (!warnings.str().empty()) {
            if (!damaged || warnings.str().find("set aside as") == std::string::npos)
                return fail("file not readable after the kill: " + warnings.str());
            ++stats.foundStillDamaged;
        }
        if (stored > 0 && !fillersOk) return fail("a save lost keys written before the counter");

        // Bounds: nothing older than a second may be missing, nothing that was
        // never written may appear (one unreported write is possible: the kill
        // may fall between setInt and its report).
        int32_t mustHave = previous;
        int32_t lastWritten = previous;
        int64_t oldestMissingNs = -1;
        for (const WriterRecord& r : records) {
            if (r.kind == sky::test::kStarted && r.value != previous)
                return fail("the child started from " + std::to_string(r.value) + ", the file held " +
                            std::to_string(previous));
            if (r.kind != sky::test::kWrote) continue;
            lastWritten = r.value;
            if (killedAt - r.steadyNs >= std::chrono::nanoseconds(kMayLose).count())
                mustHave = std::max(mustHave, r.value);
            if (r.value > stored && oldestMissingNs < 0) oldestMissingNs = killedAt - r.steadyNs;
        }
        if (stored < mustHave)
            return fail("file holds " + std::to_string(stored) + " but " + std::to_string(mustHave) +
                        " was written more than a second before the kill");
        if (stored > lastWritten + 1)
            return fail("file holds " + std::to_string(stored) + ", never written (last " +
                        std::to_string(lastWritten) + ")");
        if (mustHave > previous) ++stats.longRuns;
        stats.worstLagNs = std::max(stats.worstLagNs, oldestMissingNs);
        previous = stored;
    }

    // Set-aside files hold damaged starts and nothing else.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.path().filename().string().find(".bad-") != std::string::npos &&
            sky::test::readText(entry.path()).find(sky::test::kBrokenKey) == std::string::npos)
            stats.failures.push_back("lane " + std::to_string(lane) + ": a good file was set aside: " +
                                     entry.path().string());
}

TEST(FilePrefsKill, EveryKillLeavesACompleteFileHoldingAllButTheLastSecond) {
    std::vector<std::unique_ptr<sky::test::TempDir>> dirs;
    std::vector<LaneStats> stats(kLanes);
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < kLanes; ++lane) {
        dirs.push_back(std::make_unique<sky::test::TempDir>());
        lanes.emplace_back(runLane, lane, dirs.back()->path(), std::ref(stats[lane]));
    }
    for (auto& t : lanes) t.join();

    int kills = 0, longRuns = 0, damagedStarts = 0, stillDamaged = 0;
    int64_t worstLag = 0;
    for (const LaneStats& s : stats) {
        for (const std::string& f : s.failures) ADD_FAILURE() << f;
        kills += s.kills;
        longRuns += s.longRuns;
        damagedStarts += s.damagedStarts;
        stillDamaged += s.foundStillDamaged;
        worstLag = std::max(worstLag, s.worstLagNs);
    }
    EXPECT_EQ(kills, kLanes * kKillsPerLane);
    // The seed gives a fixed share of kills after more than a second of writing;
    // without them the one-second bound would go untested.
    EXPECT_GE(longRuns, 20);
    EXPECT_GE(damagedStarts, 30);
    std::printf("%d kills, %d with the one-second bound in play, oldest unsaved write %.0f ms; "
                "%d starts on a damaged file, %d killed before it was replaced\n",
                kills, longRuns, static_cast<double>(worstLag) / 1e6, damagedStarts, stillDamaged);
}

}  // namespace
