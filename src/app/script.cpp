#include "app/script.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "platform/data/checked_json.h"

namespace sky::app {

// Finite in single precision: positions and times end up in floats, where a
// larger value would become infinity and then NaN for the rest of the run.
bool isNumber(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    return *end == 0 && std::isfinite(v) && std::fabs(v) <= double(FLT_MAX);
}

namespace {
// The script's lines; CR, LF and CRLF each end one, so every editor's files
// number their lines as the editor does.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}
}  // namespace

std::vector<ScriptLine> parseScript(const std::string& text, const std::string& label, const CommandSet& commands) {
    std::vector<ScriptLine> out;
    int n = 0;
    for (std::string_view rawView : splitLines(text)) {
        ++n;
        std::string raw(rawView);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty() || w[0][0] == '#') continue;
        auto fail = [&](const std::string& what) {
            // A short excerpt: a bad line may be megabytes long.
            throw ScriptError(label + ":" + std::to_string(n) + ": " + data::excerpt(what, 200) + ": '" +
                              data::excerpt(raw, 80) + "'");
        };
        if (!isNumber(w[0]) || std::strtod(w[0].c_str(), nullptr) < 0)
            fail("a line starts with its time in seconds");
        if (w.size() < 2) fail("missing command after the time");
        auto it = commands.find(w[1]);
        if (it == commands.end()) {
            std::string known;
            for (auto& [k, v] : commands) known += (known.empty() ? "" : ", ") + k;
            fail("unknown command '" + w[1] + "' (known: " + known + ")");
        }
        ScriptLine l;
        l.t = std::strtod(w[0].c_str(), nullptr);
        l.line = n;
        l.verb = w[1];
        l.args.assign(w.begin() + 2, w.end());
        const CommandSpec& spec = it->second;
        if (l.args.size() < spec.minArgs || l.args.size() > spec.maxArgs)
            fail("wrong number of arguments (usage: T " + spec.usage + ")");
        if (spec.check)
            if (std::string e = spec.check(l.args); !e.empty()) fail(e + " (usage: T " + spec.usage + ")");
        out.push_back(std::move(l));
    }
    std::stable_sort(out.begin(), out.end(), [](const ScriptLine& a, const ScriptLine& b) { return a.t < b.t; });
    return out;
}

}  // namespace sky::app
