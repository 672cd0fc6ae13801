// The text of the records file, read and written the same way by the
// desktop's store and the browser's.
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/data/checked_json.h"
#include "platform/prefs/prefs.h"

namespace sky {

using json = nlohmann::json;

namespace {

constexpr int kFormatVersion = 1;
// Ours is two levels deep ({"values": {...}}); a little room for hand edits.
constexpr int kMaxDepth = 8;

// A JSON fragment short enough to quote in a one-line warning. The depth cap
// keeps the value shallow, so dumping it cannot run deep.
std::string quote(const json& value) {
    std::string s = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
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

}  // namespace

// Fills `values` with every valid entry of a known key; `problem` stays empty
// for a good file. Never throws: the shape check runs first, and what the
// library could still throw is reported as damage.
void parsePrefsText(const std::string& text, const PrefsKeySet& known, PrefsValues& values, std::string& problem) {
    if (text.empty()) {
        problem = "empty file";
        return;
    }
    if (std::string shape = data::checkJson(text, kMaxDepth); !shape.empty()) {
        problem = shape;
        return;
    }
    try {
        json doc = json::parse(text);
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
            if (!known.count(key)) continue;
            int32_t v = 0;
            if (toInt32(value, v)) {
                values[key] = v;
            } else if (bad++ == 0) {
                problem = "value of " + quote(key) + " is not a 32-bit integer: " + quote(value);
            }
        }
        if (bad > 1) problem += " (and " + std::to_string(bad - 1) + " more bad values)";
    } catch (const json::exception& e) {
        values.clear();
        problem = "not readable JSON: " + data::excerpt(e.what(), 120);
    }
}

bool setPrefsValue(PrefsValues& values, std::string_view key, int32_t value) {
    auto it = values.find(key);
    if (it == values.end()) {
        values.emplace(std::string(key), value);
        return true;
    }
    if (it->second == value) return false;
    it->second = value;
    return true;
}

std::string serializePrefsText(const PrefsValues& values, const PrefsKeySet& known) {
    json entries = json::object();
    for (const auto& [key, value] : values)
        if (known.count(key)) entries[key] = value;
    json doc = {{"version", kFormatVersion}, {"values", std::move(entries)}};
    // Keys are expected to be UTF-8; a stray byte becomes U+FFFD instead of
    // stopping every later save.
    return doc.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace sky
