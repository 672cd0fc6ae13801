#pragma once
// Timed input scripts: one command a line, "T verb args...", T in seconds of game
// time. Blank lines and lines starting with '#' are skipped. A script is checked
// whole before the run starts; a bad line is refused with its line number.
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace sky::app {

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScriptLine {
    double t = 0;
    int line = 0;
    std::string verb;
    std::vector<std::string> args;
};

struct CommandSpec {
    size_t minArgs = 0, maxArgs = 0;
    std::string usage;  // e.g. "touch began X Y"
    // Returns an error message for bad arguments, or an empty string.
    std::function<std::string(const std::vector<std::string>&)> check;
};

using CommandSet = std::map<std::string, CommandSpec>;

// Lines in time order; lines with the same time keep their order in the file.
std::vector<ScriptLine> parseScript(const std::string& text, const std::string& label, const CommandSet& commands);

// Helpers for argument checks.
bool isNumber(const std::string& s);

}  // namespace sky::app
