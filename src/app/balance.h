#pragma once
// --balance N: N headless games played by the bot, spread over the machine's
// cores, and a table of how they went for the designer (stdout); progress on
// stderr. The same N and seed give the same table whatever the number of cores.
#include <string>
#include <vector>

#include "app/options.h"

namespace sky::app {

// How one game went.
struct GameReport {
    uint64_t seed = 0;
    double death = -1;  // seconds of game time; -1: alive at the end of the run
    double length = 0;  // seconds played
    int score = 0;
    int waves = 0;     // regular waves reached
    int powerUps = 0;  // gold cubes shot down
    std::vector<int> specials;         // starts of each special wave, in the director's order
    std::vector<std::string> livesTo;  // what took each life, in order
    std::vector<double> livesAt;       // and when, in seconds of game time
};

// One game with the bot at the controls; o's seed and until hold.
GameReport playBalanceGame(const Options& o);
// The designer's table of a set of games.
std::string balanceTable(const std::vector<GameReport>& games, double until);
// Plays o.balance games from o.seed on up on `cores` worker processes; false with
// `error` set when a worker fails.
bool balanceRun(const Options& o, size_t cores, std::string& table, std::string& error);
int runBalance(const Options& o);

}  // namespace sky::app
