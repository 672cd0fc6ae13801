// The records file and its writer thread. The file's text (its format, what
// counts as damage) is records_text.cpp's, shared with the browser's store.
//
// A damaged file, or one of another "version", is set aside with a warning and
// the store starts with what it could read.
//
// Files next to the records file: <file>.lock (the advisory lock, left in place
// for good: removing a lock file races with the next game taking it),
// <file>.tmp-<random> (a save in progress; one left by a killed game is removed
// by the next game that holds the lock) and <file>.bad-N (set-aside files).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "platform/prefs/prefs.h"

namespace sky {

namespace fs = std::filesystem;

namespace {

// The writer waits this long after the first unsaved write so that a burst of
// writes (a counter bumped many times a second) costs one save, not dozens.
// Together with the save itself this stays well inside the one second a kill
// may lose.
constexpr auto kGatherWrites = std::chrono::milliseconds(200);
// After a failed save (disk full, directory not writable) try again this often.
constexpr auto kRetryAfterFailure = std::chrono::seconds(1);
// How long a starting game waits for the lock before it takes the file for
// another running game's.
constexpr auto kWaitForLock = std::chrono::milliseconds(500);

using Values = PrefsValues;

std::string errnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

// What stands at the path, for the warning: "a directory", "a FIFO", ...
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

}  // namespace

namespace {

void syncDirectory(const fs::path& dir, std::string* error) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "open directory: " + errnoText(errno);
        return;
    }
    if (::fsync(fd) != 0 && error) *error = "fsync directory: " + errnoText(errno);
    ::close(fd);
}

bool writeAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

fs::path folderOf(const fs::path& file) {
    fs::path dir = file.parent_path();
    return dir.empty() ? fs::path(".") : dir;
}

// Creates the records' folder and its missing parents, each made durable.
bool makeFolder(const fs::path& dir, std::string& error) {
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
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
    return true;
}

// A name no other save, game or planted file holds: opened with O_EXCL, which
// also refuses a symbolic link of that name, dangling or not.
int createTemp(const fs::path& file, fs::path& tmp, std::string& error) {
    static std::mutex m;
    static std::mt19937_64 rng{std::random_device{}() ^ uint64_t(::getpid()) << 32};
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t r;
        {
            std::lock_guard lock(m);
            r = rng();
        }
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".tmp-%016llx", static_cast<unsigned long long>(r));
        tmp = file;
        tmp += suffix;
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            error = "create " + tmp.string() + ": " + errnoText(errno);
            return -1;
        }
    }
    error = "create " + file.string() + ".tmp-*: no free name";
    return -1;
}

// Replaces `file` by `text` so that a kill or power loss at any instant
// leaves the old or the new complete file: temp file in the same directory,
// fsync, rename over the target, fsync the directory.
bool saveFile(const fs::path& file, const std::string& text, const std::function<void()>& duringSave,
              std::string& error, bool sync = true) {
    const fs::path dir = folderOf(file);
    if (!makeFolder(dir, error)) return false;

    fs::path tmp;
    int fd = createTemp(file, tmp, error);
    if (fd < 0) return false;
    const char* step = nullptr;
    int err = 0;
    if (!writeAll(fd, text.data(), text.size()))
        step = "write", err = errno;
    else if (sync && ::fsync(fd) != 0)
        step = "fsync", err = errno;
    if (::close(fd) != 0 && !step) step = "close", err = errno;
    if (!step && duringSave) duringSave();
    // Something that is not a regular file may have appeared at the path since
    // the start (rename would replace a device node or a FIFO): leave it.
    if (struct stat st{}; !step && ::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        ::unlink(tmp.c_str());
        error = file.string() + " is now " + kindOf(st.st_mode) + ", not replacing it";
        return false;
    }
    if (!step && ::rename(tmp.c_str(), file.c_str()) != 0) step = "rename", err = errno;
    if (step) {
        ::unlink(tmp.c_str());
        error = std::string(step) + " " + tmp.string() + ": " + errnoText(err);
        return false;
    }
    // The new file is complete; only the durability of the rename is left.
    if (!sync) return true;
    std::string dirError;
    syncDirectory(dir, &dirError);
    if (!dirError.empty()) {
        error = dirError;
        return false;
    }
    return true;
}

// Gives the damaged file open as `fd` a second name, file.bad-N with the first
// N that is free (an earlier set-aside file is never replaced), and makes that
// name durable. The damaged file itself stays at its path until the good copy
// replaces it, so a kill in between finds it there again and loses nothing.
// A hard link costs no space; where links are not possible, the bytes are copied.
bool setAside(int fd, const fs::path& file, fs::path& aside, std::string& error) {
    const std::string viaProc = "/proc/self/fd/" + std::to_string(fd);
    bool linksWork = true;
    for (int n = 1; n <= 100000; ++n) {
        aside = file;
        aside += ".bad-" + std::to_string(n);
        if (linksWork) {
            if (::linkat(AT_FDCWD, viaProc.c_str(), AT_FDCWD, aside.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                syncDirectory(folderOf(file), nullptr);
                return true;
            }
            if (errno == EEXIST) continue;
            linksWork = false;  // no /proc, no hard links here, or not allowed: copy
        }
        int out = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
        if (out < 0 && errno == EEXIST) continue;
        if (out < 0) {
            error = "create " + aside.filename().string() + ": " + errnoText(errno);
            return false;
        }
        bool ok = true;
        char buf[65536];
        for (off_t at = 0;;) {
            ssize_t got = ::pread(fd, buf, sizeof buf, at);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                ok = got == 0;
                break;
            }
            if (!writeAll(out, buf, size_t(got))) {
                ok = false;
                break;
            }
            at += got;
        }
        if (ok && ::fsync(out) != 0) ok = false;
        int err = errno;
        ::close(out);
        if (!ok) {
            ::unlink(aside.c_str());
            error = "copy to " + aside.filename().string() + ": " + errnoText(err);
            return false;
        }
        syncDirectory(folderOf(file), nullptr);
        return true;
    }
    error = "too many set-aside files";
    return false;
}

// Temporary files of saves that a kill interrupted. Only the game holding the
// lock may remove them: anyone else's could be a save in progress.
void removeLeftoverTemps(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".tmp-";
    std::error_code ec;
    for (fs::directory_iterator it(folderOf(file), ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind(prefix, 0) == 0) ::unlink(it->path().c_str());
}

}  // namespace

bool replaceFile(const fs::path& file, const std::string& bytes, std::string& error, bool sync) {
    return saveFile(file, bytes, {}, error, sync);
}

struct FilePrefs::State {
    State(fs::path f, std::ostream& w, FilePrefsOptions o)
        : file(std::move(f)), warnings(w), known(o.keys.begin(), o.keys.end()), duringSave(std::move(o.duringSave)) {}
    ~State() {
        if (lockFd >= 0) ::close(lockFd);  // releases the lock
    }

    const fs::path file;
    std::ostream& warnings;
    const PrefsKeySet known;
    const std::function<void()> duringSave;
    bool persist = true;  // false: the records live in memory for this run
    int lockFd = -1;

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

    void inMemoryOnly(const std::string& why) {
        persist = false;
        warn("prefs: " + file.string() + " " + why + "; the records are kept in memory for this run and not saved");
    }

    // One game per records file. False when another running game holds it.
    // Where no lock can be had at all (a read-only folder), the game goes on
    // unlocked: it cannot save there anyway, and says so at the first save.
    bool lock() {
        std::string error;
        if (!makeFolder(folderOf(file), error)) return true;
        fs::path lockFile = file;
        lockFile += ".lock";
        lockFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        if (lockFd < 0) return true;
        struct stat st{};
        if (::fstat(lockFd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(lockFd);
            lockFd = -1;
            return true;
        }
        // A game that was just quit may still be saving on its way out (and a
        // process it forked may hold the lock for the instant before its exec):
        // wait a little before taking the holder for another running game.
        const auto giveUp = std::chrono::steady_clock::now() + kWaitForLock;
        while (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            if (errno != EWOULDBLOCK) break;  // a file system without locks: as if alone
            if (std::chrono::steady_clock::now() >= giveUp) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    void load() {
        // Only a regular file, or nothing, may stand at the path.
        struct stat st{};
        if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return inMemoryOnly(std::string("is ") + kindOf(st.st_mode) + ", not a regular file");

        const bool alone = lock();
        if (alone && lockFd >= 0) removeLeftoverTemps(file);

        // Non-blocking and not through a link, in case the path changed since lstat.
        int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            int err = errno;
            if (err == ELOOP) return inMemoryOnly("is a symbolic link, not a regular file");
            if (!alone) return inMemoryOnly("is in use by another running game");
            // No file there (or a parent that is not a directory): a fresh install.
            if (err == ENOENT || err == ENOTDIR) return;
            return inMemoryOnly("cannot be opened (" + errnoText(err) + ")");
        }
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return inMemoryOnly(std::string("is ") + kindOf(st.st_mode) + ", not a regular file");

        std::string text, problem;
        if (st.st_size > off_t(kMaxPrefsFileBytes)) {
            problem = "larger than " + std::to_string(kMaxPrefsFileBytes / 1024) + " KiB";
        } else {
            text.resize(kMaxPrefsFileBytes + 1);
            size_t got = 0;
            for (;;) {
                ssize_t n = ::pread(fd, text.data() + got, text.size() - got, off_t(got));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) {
                    problem = "cannot be read (" + errnoText(errno) + ")";
                    break;
                }
                if (n == 0) break;
                got += size_t(n);
                if (got > kMaxPrefsFileBytes) {
                    problem = "larger than " + std::to_string(kMaxPrefsFileBytes / 1024) + " KiB";
                    break;
                }
            }
            text.resize(std::min(got, kMaxPrefsFileBytes));
            if (problem.empty()) parsePrefsText(text, known, values, problem);
        }
        if (!alone) {
            // The other game owns the file, damaged or not: read, never touch.
            return inMemoryOnly("is in use by another running game");
        }
        if (problem.empty()) return;

        fs::path aside;
        std::string error;
        std::string line = "prefs: " + file.string() + ": " + problem;
        if (setAside(fd, file, aside, error)) {
            line += "; set aside as " + aside.filename().string() + ", starting with " + std::to_string(values.size()) +
                    " valid value" + (values.size() == 1 ? "" : "s");
            // Save what could be read straight away, so the next launch finds a good file.
            generation = 1;
            flushWanted = true;
            warn(std::move(line));
        } else {
            persist = false;
            warn(line + "; it could not be set aside (" + error + "), so it is left untouched and the records " +
                 "are kept in memory for this run and not saved");
        }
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
            std::string text = serializePrefsText(values, known);
            uint64_t snapshotGeneration = generation;
            ++attemptsStarted;
            lock.unlock();

            std::string error;
            bool ok = saveFile(file, text, duringSave, error);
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

FilePrefs::FilePrefs(fs::path file, std::ostream& warnings, FilePrefsOptions options)
    : state_(std::make_unique<State>(std::move(file), warnings, std::move(options))) {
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

bool FilePrefs::contains(std::string_view key) const {
    std::lock_guard lock(state_->mutex);
    return state_->values.find(key) != state_->values.end();
}

void FilePrefs::setInt(std::string_view key, int32_t value) {
    bool wasClean = false;
    {
        std::lock_guard lock(state_->mutex);
        if (!setPrefsValue(state_->values, key, value)) return;
        if (!state_->known.count(key)) return;  // never saved, so nothing to do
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
bool FilePrefs::saves() const { return state_->persist; }

}  // namespace sky
