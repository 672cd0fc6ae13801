// The records store in a browser. The same file, read and written by the same
// code as on a desktop (records_text.cpp; a damaged file set aside as
// prefs.json.bad-N), but in Emscripten's file system, whose records folder the
// page mounts on IndexedDB (IDBFS) and loads before the game starts. A browser
// has no thread to spare for the writer: the frame loop saves what is due, and
// each save is followed by a copy to IndexedDB, which the browser finishes on
// its own.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/prefs/prefs.h"
#include "platform/web/records_sync.h"

namespace sky {

namespace fs = std::filesystem;

// A browser page cannot be killed halfway through a write of its memory file
// system, so a temporary file and a rename are all a whole replacement needs,
// synced or not.
bool replaceFile(const fs::path& file, const std::string& bytes, std::string& error, bool) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush()) {
            error = "cannot write " + tmp.string();
            return false;
        }
    }
    fs::rename(tmp, file, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

namespace {

// A burst of writes (a counter bumped many times a second) costs one save.
constexpr double kGatherWritesMs = 200;

using Values = PrefsValues;
using Keys = PrefsKeySet;

// The page sees whether writes wait for their save (Module.skyRecordsUnsaved),
// and each save is copied on to IndexedDB.
EM_JS(void, sky_tell_page_unsaved, (int unsaved), { Module.skyRecordsUnsaved = !!unsaved; });
void tellPageUnsaved(bool unsaved) { sky_tell_page_unsaved(unsaved ? 1 : 0); }
void syncToIndexedDb() {
    EM_ASM({ if (Module.skySyncRecords) Module.skySyncRecords(); });
}

// Everything of one store; FilePrefs::State is this under the header's name.
struct Store {
    Store(fs::path f, std::ostream& w, const FilePrefsOptions& o)
        : file(std::move(f)), warnings(w), known(o.keys.begin(), o.keys.end()) {}
    const fs::path file;
    std::ostream& warnings;
    const Keys known;
    bool persist = true;  // false when a bad file could not be moved aside
    Values values;
    bool dirty = false;
    double dirtySince = 0;  // ms, the page's clock

    void warn(std::string line) {
        std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        warnings << line << '\n' << std::flush;
    }

    void load() {
        std::error_code ec;
        if (!fs::exists(file, ec)) return;
        std::string problem, text;
        if (!fs::is_regular_file(file, ec)) problem = "not a regular file";
        else if (fs::file_size(file, ec) > kMaxPrefsFileBytes)
            problem = "larger than " + std::to_string(kMaxPrefsFileBytes / 1024) + " KiB";
        else {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            text = ss.str();
            if (!in) problem = "cannot read";
            else parsePrefsText(text, known, values, problem);
        }
        if (problem.empty()) return;
        std::string line = "prefs: " + file.string() + ": " + problem;
        fs::path moved;
        for (int n = 1; n <= 100000 && moved.empty(); ++n) {
            fs::path candidate = file;
            candidate += ".bad-" + std::to_string(n);
            if (!fs::exists(candidate, ec)) {
                fs::rename(file, candidate, ec);
                if (ec) break;
                moved = candidate;
            }
        }
        if (!moved.empty()) {
            line += "; moved aside to " + moved.filename().string() + ", starting with " +
                    std::to_string(values.size()) + " valid value" + (values.size() == 1 ? "" : "s");
            // Write what was kept straight away, so the next visit finds a good file.
            dirty = true;
            dirtySince = -kGatherWritesMs;
        } else {
            line += "; it could not be moved aside, so it is left untouched and nothing will be saved this session";
            persist = false;
        }
        warn(std::move(line));
    }

    void save() {
        if (!persist || !dirty) return;
        std::string error;
        if (!replaceFile(file, serializePrefsText(values, known), error)) {
            warn("prefs: could not save " + file.string() + ": " + error + "; will retry");
            dirtySince = emscripten_get_now() + 1000;  // try again in about a second
            return;
        }
        dirty = false;
        syncToIndexedDb();
        tellPageUnsaved(false);
    }
};

std::vector<Store*>& liveStores() {
    static std::vector<Store*> list;
    return list;
}

}  // namespace

struct FilePrefs::State : Store {
    using Store::Store;
};

namespace web {
void saveRecordsIfDue() {
    const double now = emscripten_get_now();
    for (Store* s : liveStores())
        if (s->dirty && now - s->dirtySince >= kGatherWritesMs) s->save();
}
void flushRecordsNow() {
    for (Store* s : liveStores()) s->save();
}
}  // namespace web

FilePrefs::FilePrefs(fs::path file, std::ostream& warnings, FilePrefsOptions options)
    : state_(std::make_unique<State>(std::move(file), warnings, options)) {
    state_->load();
    liveStores().push_back(state_.get());
}

FilePrefs::~FilePrefs() {
    state_->save();
    std::erase(liveStores(), state_.get());
}

int32_t FilePrefs::getInt(std::string_view key) const {
    auto it = state_->values.find(key);
    return it == state_->values.end() ? 0 : it->second;
}

bool FilePrefs::contains(std::string_view key) const { return state_->values.find(key) != state_->values.end(); }

void FilePrefs::setInt(std::string_view key, int32_t value) {
    if (!setPrefsValue(state_->values, key, value)) return;
    if (!state_->known.count(key)) return;  // never saved, so nothing to do
    if (!state_->dirty) {
        state_->dirty = true;
        state_->dirtySince = emscripten_get_now();
        tellPageUnsaved(true);
    }
}

void FilePrefs::flush() { state_->save(); }

const fs::path& FilePrefs::path() const { return state_->file; }

bool FilePrefs::saves() const { return state_->persist; }

}  // namespace sky
