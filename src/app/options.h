#pragma once
// The command line of skyshaft.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sky::app {

struct Options {
    bool headless = false;
    bool help = false;
    bool version = false;
    bool fullscreen = false;
    bool autoplay = false;
    bool benchRender = false;
    uint64_t seed = 1;
    int balance = 0;  // --balance N: games to simulate; 0: none
    std::optional<double> until;  // seconds of game time
    std::optional<int> scene;     // the first scene; none: the menu in a window, the game headless
    std::string script;
    std::string trace;  // file, or "-" for stdout
    std::string prefs;  // file of the records; empty: the user's data directory
    std::string data;   // the game's data folder
    std::string font;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is fine
};

ParseResult parseOptions(const std::vector<std::string>& args);
std::string usage();

}  // namespace sky::app
