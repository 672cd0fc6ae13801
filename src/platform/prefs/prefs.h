#pragma once
// The persistent integer store: what must survive a relaunch goes through it.
// The store itself knows nothing about what the keys mean; the game's records
// are named once, below, and every reader and writer uses these names.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace sky {

// Named 32-bit signed integers. A key that was never written reads 0. Keys are
// compared exactly (byte for byte); the game uses lower-case ASCII names.
class Prefs {
public:
    virtual ~Prefs() = default;
    virtual int32_t getInt(std::string_view key) const = 0;
    virtual void setInt(std::string_view key, int32_t value) = 0;
    // Everything written so far reaches permanent storage before this returns
    // (as far as the storage allows; a failed save is reported, not thrown).
    virtual void flush() = 0;
};

// Keeps everything in memory; for tests and for a run that must leave no trace.
class MemoryPrefs final : public Prefs {
public:
    int32_t getInt(std::string_view key) const override;
    void setInt(std::string_view key, int32_t value) override;
    void flush() override {}

private:
    std::map<std::string, int32_t, std::less<>> values_;
};

// Keeps the values in one small JSON file. Reads and writes only touch memory
// under a short lock; one background thread saves the file, at the latest a
// fraction of a second after a write, so killing the process loses at most
// the last second of writes. Each save replaces the file atomically, so a
// kill at any instant leaves either the previous or the new complete file.
//
// A file that cannot be read is renamed aside (prefs.json.bad-1, -2, ...;
// an earlier one is never overwritten) with one line on `warnings`, and the
// store starts with whatever valid values it held. `warnings` must outlive the
// store; after construction only the writer thread writes to it.
//
// One process owns a file at a time.
class FilePrefs final : public Prefs {
public:
    explicit FilePrefs(std::filesystem::path file, std::ostream& warnings = std::cerr);
    ~FilePrefs() override;  // saves what is unsaved, then stops the writer
    FilePrefs(const FilePrefs&) = delete;
    FilePrefs& operator=(const FilePrefs&) = delete;

    int32_t getInt(std::string_view key) const override;
    void setInt(std::string_view key, int32_t value) override;
    void flush() override;

    const std::filesystem::path& path() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// $XDG_DATA_HOME/skyshaft/prefs.json, else ~/.local/share/skyshaft/prefs.json.
std::filesystem::path defaultPrefsPath();

// The game's records. These are the names in the players' stored files: never
// rename one.
namespace records {
inline constexpr std::string_view kBest = "best";          // the best score
inline constexpr std::string_view kStreak = "streak";      // the longest streak
inline constexpr std::string_view kGames = "games";        // games played
inline constexpr std::string_view kCubes = "cubes";        // cubes destroyed, all games
inline constexpr std::string_view kGraphics = "graphics";  // 0: full graphics; any other: low
}  // namespace records

}  // namespace sky
