// The preference file and its writer thread.
//
// File format, version 1:
//   {"version": 1, "values": {"best": 12, "cubes": 340, ...}}
// Every value is a JSON integer within the 32-bit signed range. Other members
// next to "version" and "values" are ignored.
//
// A file with any other "version" (a newer game that was downgraded, or a file
// written by something else) is treated like a damaged one: it is renamed aside
// with a warning and the store starts empty. We cannot know what a future
// version's values mean, and overwriting it would silently lose the player's
// records; set aside, they can still be recovered by hand or by that version.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "platform/prefs/prefs.h"

namespace sky {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr int kFormatVersion = 1;
// The writer waits this long after the first unsaved write so that a burst of
// writes (a counter bumped many times a second) costs one save, not dozens.
// Together with the save itself this stays well inside the one second a kill
// may lose.
constexpr auto kGatherWrites = std::chrono::milliseconds(200);
// After a failed save (disk full, directory not writable) try again this often.
constexpr auto kRetryAfterFailure = std::chrono::seconds(1);
// Ours is a few hundred bytes; anything far larger is not our file.
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

using Values = std::map<std::string, int32_t, std::less<>>;

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// A JSON fragment short enough to quote in a one-line warning.
std::string quote(const json& value) {
    std::string s = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

enum class Read { Missing, Ok, Bad };

Read readWhole(const fs::path& file, std::string& text, std::string& problem) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        // No file there (or a parent that is not a directory): a fresh install.
        if (err == ENOENT || err == ENOTDIR) return Read::Missing;
        problem = "cannot open: " + errnoText(err);
        return Read::Bad;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        problem = "not a regular file";
        return Read::Bad;
    }
    text.clear();
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = "cannot read: " + errnoText(errno);
            ::close(fd);
            return Read::Bad;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > kMaxFileBytes) {
            problem = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
            ::close(fd);
            return Read::Bad;
        }
    }
    ::close(fd);
    return Read::Ok;
}

bool toInt32(const json& v, int32_t& out) {
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
        out = static_cast<int32_t>(u);
        return true;
    }
    if (v.is_number_integer()) {
        auto i = v.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
            return false;
        out = static_cast<int32_t>(i);
        return true;
    }
    return false;  // floats (even 2.0), strings, booleans, null, arrays, objects
}

// Fills `values` with every valid entry; `problem` stays empty for a good file.
void parse(const std::string& text, Values& values, std::string& problem) {
    if (text.empty()) {
        problem = "empty file";
        return;
    }
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        if (auto at = what.find("] "); what.rfind("[json.exception", 0) == 0 && at != std::string::npos)
            what = what.substr(at + 2);
        problem = "not valid JSON (" + what + ")";
        return;
    }
    if (!doc.is_object()) {
        problem = "not a JSON object";
        return;
    }
    auto version = doc.find("version");
    if (version == doc.end()) {
        problem = "no \"version\"";
        return;
    }
    if (!version->is_number_integer() || *version != kFormatVersion) {
        problem = "unsupported version " + quote(*version) + " (this game reads version " +
                  std::to_string(kFormatVersion) + ")";
        return;
    }
    auto entries = doc.find("values");
    if (entries == doc.end() || !entries->is_object()) {
        problem = "no \"values\" object";
        return;
    }
    size_t bad = 0;
    for (const auto& [key, value] : entries->items()) {
        int32_t v = 0;
        if (toInt32(value, v)) {
            values[key] = v;
        } else if (bad++ == 0) {
            problem = "value of " + quote(key) + " is not a 32-bit integer: " + quote(value);
        }
    }
    if (bad > 1) problem += " (and " + std::to_string(bad - 1) + " more bad values)";
}

// Renames `file` to file.bad-N with the first N that is free; an earlier
// set-aside file is never replaced.
bool setAside(const fs::path& file, fs::path& moved, std::string& error) {
    for (int n = 1; n <= 100000; ++n) {
        fs::path candidate = file;
        candidate += ".bad-" + std::to_string(n);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
            moved = candidate;
            return true;
        }
        int err = errno;
        if (err == EEXIST) continue;
        if (err == EINVAL || err == ENOSYS) {
            // A file system without a no-replace rename: check, then rename.
            struct stat st{};
            if (::lstat(candidate.c_str(), &st) == 0) continue;
            if (::rename(file.c_str(), candidate.c_str()) == 0) {
                moved = candidate;
                return true;
            }
            err = errno;
        }
        error = errnoText(err);
        return false;
    }
    error = "too many set-aside files";
    return false;
}

void syncDirectory(const fs::path& dir, std::string* error) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "open directory: " + errnoText(errno);
        return;
    }
    if (::fsync(fd) != 0 && error) *error = "fsync directory: " + errnoText(errno);
    ::close(fd);
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Replaces `file` by `text` so that a kill or power loss at any instant
// leaves the old or the new complete file: temp file in the same directory,
// fsync, rename over the target, fsync the directory.
bool saveFile(const fs::path& file, const std::string& text, std::string& error) {
    fs::path dir = file.parent_path();
    if (dir.empty()) dir = ".";

    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        // Remember which levels we create so their entries can be made durable too.
        std::vector<fs::path> made;
        for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
            made.push_back(p);
            if (p == p.parent_path()) break;
        }
        fs::create_directories(dir, ec);
        if (ec) {
            error = "cannot create " + dir.string() + ": " + ec.message();
            return false;
        }
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            syncDirectory(it->parent_path().empty() ? fs::path(".") : it->parent_path(), nullptr);
    }

    fs::path tmp = file;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "create " + tmp.string() + ": " + errnoText(errno);
        return false;
    }
    const char* step = nullptr;
    int err = 0;
    if (!writeAll(fd, text))
        step = "write", err = errno;
    else if (::fsync(fd) != 0)
        step = "fsync", err = errno;
    if (::close(fd) != 0 && !step) step = "close", err = errno;
    if (!step && ::rename(tmp.c_str(), file.c_str()) != 0) step = "rename", err = errno;
    if (step) {
        ::unlink(tmp.c_str());
        error = std::string(step) + " " + tmp.string() + ": " + errnoText(err);
        return false;
    }
    // The new file is complete; only the durability of the rename is left.
    std::string dirError;
    syncDirectory(dir, &dirError);
    if (!dirError.empty()) {
        error = dirError;
        return false;
    }
    return true;
}

std::string serialize(const Values& values) {
    json entries = json::object();
    for (const auto& [key, value] : values) entries[key] = value;
    json doc = {{"version", kFormatVersion}, {"values", std::move(entries)}};
    // Keys are expected to be UTF-8; a stray byte becomes U+FFFD instead of
    // stopping every later save.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace

struct FilePrefs::State {
    State(fs::path f, std::ostream& w) : file(std::move(f)), warnings(w) {}

    const fs::path file;
    std::ostream& warnings;
    bool persist = true;  // false when a bad file could not be moved aside

    mutable std::mutex mutex;
    std::condition_variable wake;   // the writer waits on it
    std::condition_variable saved;  // flush() waits on it
    Values values;
    uint64_t generation = 0;       // +1 per change
    uint64_t savedGeneration = 0;  // generation of the last good save
    uint64_t attemptsStarted = 0;
    uint64_t attemptsFinished = 0;
    bool flushWanted = false;
    bool stopping = false;
    std::thread writer;

    bool dirty() const { return generation != savedGeneration; }

    void warn(std::string line) {
        // One line, whatever a path or a parser message contains.
        std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        warnings << line << '\n' << std::flush;
    }

    void load() {
        std::string text, problem;
        Read r = readWhole(file, text, problem);
        if (r == Read::Missing) return;
        if (r == Read::Ok) parse(text, values, problem);
        if (problem.empty()) return;

        fs::path moved;
        std::string error;
        std::string line = "prefs: " + file.string() + ": " + problem;
        if (setAside(file, moved, error)) {
            line += "; moved aside to " + moved.filename().string() + ", starting with " +
                    std::to_string(values.size()) + " valid value" + (values.size() == 1 ? "" : "s");
            // Write what was saved straight away, so the next launch finds a good file.
            generation = 1;
        } else {
            line += "; it could not be moved aside (" + error + "), so it is left untouched and " +
                    "nothing will be saved this session";
            persist = false;
        }
        warn(std::move(line));
    }

    void run() {
        bool lastFailed = false;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || dirty(); });
            if (!dirty()) break;  // stopping with everything saved
            if (!stopping && !flushWanted)
                wake.wait_for(lock, lastFailed ? kRetryAfterFailure : kGatherWrites,
                              [&] { return stopping || flushWanted; });
            flushWanted = false;
            Values snapshot = values;
            uint64_t snapshotGeneration = generation;
            ++attemptsStarted;
            lock.unlock();

            std::string error;
            bool ok = saveFile(file, serialize(snapshot), error);
            if (!ok && !lastFailed)
                warn("prefs: could not save " + file.string() + ": " + error + "; will retry");
            lastFailed = !ok;

            lock.lock();
            ++attemptsFinished;
            if (ok) savedGeneration = std::max(savedGeneration, snapshotGeneration);
            saved.notify_all();
            if (!ok && stopping) break;  // do not hold up the exit retrying
        }
    }
};

FilePrefs::FilePrefs(fs::path file, std::ostream& warnings)
    : state_(std::make_unique<State>(std::move(file), warnings)) {
    state_->load();
    if (state_->persist) state_->writer = std::thread([s = state_.get()] { s->run(); });
}

FilePrefs::~FilePrefs() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    if (state_->writer.joinable()) state_->writer.join();
}

int32_t FilePrefs::getInt(std::string_view key) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->values.find(key);
    return it == state_->values.end() ? 0 : it->second;
}

void FilePrefs::setInt(std::string_view key, int32_t value) {
    bool wasClean = false;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->values.find(key);
        if (it != state_->values.end()) {
            if (it->second == value) return;
            it->second = value;
        } else {
            state_->values.emplace(std::string(key), value);
        }
        wasClean = !state_->dirty();
        ++state_->generation;
    }
    // A writer that is busy or gathering writes will see the change anyway.
    if (wasClean) state_->wake.notify_one();
}

void FilePrefs::flush() {
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    if (!s.persist || !s.dirty()) return;
    const uint64_t target = s.generation;
    // Done when a save covering `target` succeeded, or when an attempt that
    // began after this call has finished (it failed and was reported).
    const uint64_t startedBefore = s.attemptsStarted;
    s.flushWanted = true;
    s.wake.notify_one();
    s.saved.wait(lock, [&] { return s.savedGeneration >= target || s.attemptsFinished > startedBefore; });
}

const fs::path& FilePrefs::path() const { return state_->file; }

}  // namespace sky
