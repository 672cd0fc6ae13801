#include "platform/prefs/prefs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace sky {

int32_t MemoryPrefs::getInt(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
}

void MemoryPrefs::setInt(std::string_view key, int32_t value) {
    auto it = values_.find(key);
    if (it != values_.end())
        it->second = value;
    else
        values_.emplace(std::string(key), value);
}

namespace {

// The XDG base folder named by `variable`, else `fallback` under the home folder.
std::filesystem::path userFolder(const char* variable, const char* fallback) {
    namespace fs = std::filesystem;
    // The XDG rules say a relative path in these variables is invalid and must be ignored.
    const char* xdg = std::getenv(variable);
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else {
        // No HOME (started by a service manager, say): ask the user database.
        long size = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
        passwd pw{};
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
            *found->pw_dir)
            home = found->pw_dir;
    }
    return home.empty() ? fs::path(".") : fs::path(home) / fallback;
}

}  // namespace

std::filesystem::path defaultPrefsPath() {
    return userFolder("XDG_DATA_HOME", ".local/share") / "skyshaft" / "prefs.json";
}

std::filesystem::path defaultCachePath(const std::string& name) {
    return userFolder("XDG_CACHE_HOME", ".cache") / "skyshaft" / name;
}

}  // namespace sky
