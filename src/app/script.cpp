#include "app/script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace sky::app {

bool isNumber(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    return *end == 0 && std::isfinite(v);
}

std::vector<ScriptLine> parseScript(const std::string& text, const std::string& label, const CommandSet& commands) {
    std::vector<ScriptLine> out;
    std::istringstream in(text);
    std::string raw;
    int n = 0;
    while (std::getline(in, raw)) {
        ++n;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty() || w[0][0] == '#') continue;
        auto fail = [&](const std::string& what) {
            throw ScriptError(label + ":" + std::to_string(n) + ": " + what + ": '" + raw + "'");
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
