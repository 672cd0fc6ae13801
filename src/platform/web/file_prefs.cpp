// The records store in a browser. The same file, in the same format, as on a
// desktop ({"values":{...},"version":1} on one line, only the store's keys, a
// damaged file set aside as prefs.json.bad-N), but in Emscripten's file system, whose records folder the
// page mounts on IndexedDB (IDBFS) and loads before the game starts. A browser
// has no thread to spare for the writer: the frame loop saves what is due, and
// each save is followed by a copy to IndexedDB, which the browser finishes on
// its own.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <vector>

#include "platform/prefs/prefs.h"
#include "platform/web/records_sync.h"

namespace sky {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr int kFormatVersion = 1;
// A burst of writes (a counter bumped many times a second) costs one save.
constexpr double kGatherWritesMs = 200;
constexpr std::uintmax_t kMaxFileBytes = 4u << 20;

using Values = std::map<std::string, int32_t, std::less<>>;
using Keys = std::set<std::string, std::less<>>;

std::string quote(const json& v) {
    std::string s = v.dump(-1, ' ', false, json::error_handler_t::replace);
    return s.size() > 40 ? s.substr(0, 37) + "..." : s;
}

bool toInt32(const json& v, int32_t& out) {
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > uint64_t(std::numeric_limits<int32_t>::max())) return false;
        out = int32_t(u);
        return true;
    }
    if (v.is_number_integer()) {
        auto i = v.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
        out = int32_t(i);
        return true;
    }
    return false;
}

// Fills `values` with every valid entry; `problem` stays empty for a good file.
// Other keys than the store's are passed over, as on a desktop.
void parse(const std::string& text, const Keys& known, Values& values, std::string& problem) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        problem = text.empty() ? "empty file" : "not valid JSON";
        return;
    }
    if (!doc.is_object()) {
        problem = "not a JSON object";
        return;
    }
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() || *version != kFormatVersion) {
        problem = version == doc.end() ? "no \"version\"" : "unsupported version " + quote(*version);
        return;
    }
    auto entries = doc.find("values");
    if (entries == doc.end() || !entries->is_object()) {
        problem = "no \"values\" object";
        return;
    }
    for (const auto& [key, value] : entries->items()) {
        if (!known.count(key)) continue;
        int32_t v = 0;
        if (toInt32(value, v)) values[key] = v;
        else if (problem.empty()) problem = "value of " + quote(key) + " is not a 32-bit integer: " + quote(value);
    }
}

std::string serialize(const Values& values, const Keys& known) {
    json doc = {{"version", kFormatVersion}, {"values", json::object()}};
    for (const auto& [k, v] : values)
        if (known.count(k)) doc["values"][k] = v;
    return doc.dump() + "\n";
}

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
        else if (fs::file_size(file, ec) > kMaxFileBytes) problem = "larger than 4 MiB";
        else {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            text = ss.str();
            if (!in) problem = "cannot read";
            else parse(text, known, values, problem);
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
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        fs::path tmp = file;
        tmp += ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << serialize(values, known);
            if (!out.flush()) {
                warn("prefs: could not save " + file.string() + "; will retry");
                dirtySince = emscripten_get_now() + 1000;  // try again in about a second
                return;
            }
        }
        fs::rename(tmp, file, ec);
        if (ec) {
            warn("prefs: could not save " + file.string() + ": " + ec.message() + "; will retry");
            dirtySince = emscripten_get_now() + 1000;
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
    auto it = state_->values.find(key);
    if (it != state_->values.end()) {
        if (it->second == value) return;
        it->second = value;
    } else {
        state_->values.emplace(std::string(key), value);
    }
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
