#pragma once
// The persistent integer store: what must survive a relaunch goes through it.
// The store itself knows nothing about what the keys mean; the game's records
// are named once, below, and every reader and writer uses these names.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

// The game's records. These are the names in the players' stored files: never
// rename one.
namespace records {
inline constexpr std::string_view kBest = "best";          // the best score
inline constexpr std::string_view kStreak = "streak";      // the longest streak
inline constexpr std::string_view kGames = "games";        // games played
inline constexpr std::string_view kCubes = "cubes";        // cubes destroyed, all games
inline constexpr std::string_view kPlayed = "played";      // 1 once the ads have started on this device
inline constexpr std::string_view kAd = "ad";              // scene loads left before the next interstitial
inline constexpr std::string_view kGraphics = "graphics";  // 0: full graphics; any other: low
// The player's volumes, in percent (0..100); absent: full volume.
inline constexpr std::string_view kEffectsVolume = "effectsVolume";
inline constexpr std::string_view kMusicVolume = "musicVolume";
// Every record, in one list. The file store keeps these and no others, so every
// file it writes stays one it reads.
inline constexpr std::array<std::string_view, 9> kAll{kBest,   kStreak,   kGames,         kCubes,      kPlayed,
                                                      kAd,     kGraphics, kEffectsVolume, kMusicVolume};
}  // namespace records

// Named 32-bit signed integers. A key that was never written reads 0. Keys are
// compared exactly (byte for byte); the game uses lower-case ASCII names.
class Prefs {
public:
    virtual ~Prefs() = default;
    virtual int32_t getInt(std::string_view key) const = 0;
    // Whether the key was ever written: for a value whose default is not 0.
    virtual bool contains(std::string_view key) const = 0;
    virtual void setInt(std::string_view key, int32_t value) = 0;
    // Everything written so far reaches permanent storage before this returns
    // (as far as the storage allows; a failed save is reported, not thrown).
    virtual void flush() = 0;
};

// Keeps everything in memory; for tests and for a run that must leave no trace.
class MemoryPrefs final : public Prefs {
public:
    int32_t getInt(std::string_view key) const override;
    bool contains(std::string_view key) const override { return values_.find(key) != values_.end(); }
    void setInt(std::string_view key, int32_t value) override;
    void flush() override {}

private:
    std::map<std::string, int32_t, std::less<>> values_;
};

struct FilePrefsOptions {
    // The keys kept in the file. Others can be written and read back during the
    // run, but they are never saved, and a file's other keys are dropped.
    std::vector<std::string> keys{records::kAll.begin(), records::kAll.end()};
    // Runs on the writer thread inside every save, after the temporary file is
    // complete and before it replaces the records file: tests hold a save here.
    std::function<void()> duringSave;
};

// Keeps the values in one small JSON file. Reads and writes only touch memory
// under a short lock; one background thread saves the file, at the latest a
// fraction of a second after a write, so killing the process loses at most
// the last second of writes. Each save writes a temporary file of a name of its
// own (created exclusively, never through a link), syncs it, renames it over
// the file and syncs the folder, so a kill or a power cut at any instant leaves
// either the previous or the new complete file.
//
// The file may only be a regular file or absent. Anything else at the path (a
// folder, a FIFO, a device, a socket, a symbolic link) is left alone: one line
// on `warnings`, and the records live in memory for the run. So does a second
// game on the same file while the first runs (an advisory lock on
// <file>.lock, waited for half a second in case the first is just quitting),
// after reading what the first one saved.
//
// A file that cannot be read whole is set aside as <file>.bad-1, -2, ... (an
// earlier one is never replaced) with one line on `warnings`; the values that
// could be read from it are kept and saved at once, and the damaged file leaves
// the path only through the rename that puts the good one in its place.
//
// `warnings` must outlive the store; after construction only the writer thread
// writes to it.
class FilePrefs final : public Prefs {
public:
    explicit FilePrefs(std::filesystem::path file, std::ostream& warnings = std::cerr,
                       FilePrefsOptions options = {});
    ~FilePrefs() override;  // saves what is unsaved, then stops the writer
    FilePrefs(const FilePrefs&) = delete;
    FilePrefs& operator=(const FilePrefs&) = delete;

    int32_t getInt(std::string_view key) const override;
    bool contains(std::string_view key) const override;
    void setInt(std::string_view key, int32_t value) override;
    void flush() override;

    const std::filesystem::path& path() const;
    // False when this run keeps its records in memory only (see above).
    bool saves() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

using PrefsValues = std::map<std::string, int32_t, std::less<>>;
using PrefsKeySet = std::set<std::string, std::less<>>;

// The records file's text, the same on every platform, version 1 on one line:
//   {"values":{"best":12,"cubes":340,...},"version":1}
// Every value is a JSON integer within the 32-bit signed range. Other members
// next to "version" and "values" are ignored, and so are keys the game does not
// store: they are dropped at the next save. A file of another "version" (a
// newer game that was downgraded, or a file written by something else) counts
// as damaged: we cannot know what its values mean, and set aside rather than
// overwritten it can still be recovered by hand or by that version.

// Ours is one line of a few hundred bytes at most; anything far larger is not
// our file, and a reader with a cap never has to hold it.
inline constexpr size_t kMaxPrefsFileBytes = 64 * 1024;

// Reads the text of a records file: the valid values of the `known` keys go to
// `values`; `problem` gets one line when the file is damaged (and stays empty
// for a good one). Never throws, whatever the text; the stores and the fuzz
// target use it.
void parsePrefsText(const std::string& text, const PrefsKeySet& known, PrefsValues& values, std::string& problem);

// Sets one value of a store; false when it already held that value, so the
// store has nothing to save.
bool setPrefsValue(PrefsValues& values, std::string_view key, int32_t value);

// The text a store saves: the values of the `known` keys only.
std::string serializePrefsText(const PrefsValues& values, const PrefsKeySet& known);

// $XDG_DATA_HOME/skyshaft/prefs.json, else ~/.local/share/skyshaft/prefs.json.
std::filesystem::path defaultPrefsPath();

// $XDG_CACHE_HOME/skyshaft/<name>, else ~/.cache/skyshaft/<name>: for files the
// game can always make again.
std::filesystem::path defaultCachePath(const std::string& name);

// Replaces `file` by `bytes` the way the records are saved (a temporary file of
// its own, renamed over it), so that a kill at any instant leaves the old or the
// new complete file; makes the folder first. With `sync`, the file and the rename
// are also made durable before it returns (a power cut loses neither); a cache
// that can tell a damaged file can do without. False with `error` saying which
// step failed.
bool replaceFile(const std::filesystem::path& file, const std::string& bytes, std::string& error, bool sync = true);

}  // namespace sky
