/*
 * Plays many bot games in forked worker processes and sums them up in one text table. balanceRun
 * deals game numbers out to the workers; each worker calls playBalanceGame and writes every report
 * as one encoded line into its own pipe. The parent polls the pipes, decodes whole lines and files
 * each report under its game number, so the order of arrival does not matter. The table is made
 * only when all games have come back and every worker has exited with status 0.
 */
#include "app/balance.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "app/session.h"
#include "enemies/enemy.h"
#include "game/game_manager.h"
#include "player/player.h"
#include "waves/enemy_spawner.h"

namespace sky::app {

namespace {

constexpr double kDefaultUntil = 1200;  // 20 minutes a game at most
constexpr double kCloseLoss = 0.5;      // seconds: two lives lost closer than this are one mistake

// The wave kind an enemy or an enemy's bullet belongs to, by its template.
std::string waveKindOf(const std::string& cause) {
    // The template is the first word of the cause; without a space, find gives npos and the whole
    // string is taken.
    std::string who = cause.substr(0, cause.find(' '));
    static const std::map<std::string, std::string> kinds = {
        {"enemy", "regular"},
        {"enemyGold", "regular"},
        {"enemyShrinker", "shrinker"},
        {"enemyDasher", "dashers"},
        {"enemyShooter", "shooters, shooters2"},
        {"enemyShooterTripleSimple", "shooters, shooters2"},
        {"enemyShooterCross", "shooters, shooters2"},
        {"enemyShooterSideways", "sideways"},
        {"enemyTwister", "twister (boss)"},
        {"enemyTwister2", "twister2 (boss)"},
        {"enemyShooterTriple", "shooterTriple (boss)"},
    };
    auto it = kinds.find(who);
    // A template missing from the map counts as a kind of its own, so its kills still show in the
    // table.
    return it == kinds.end() ? who : it->second;
}

// One line per game through the workers' pipes: fields split by tabs, lists by '|'.
std::string encode(size_t index, const GameReport& g) {
    std::ostringstream s;
    // 17 significant digits bring a double back exactly from text, so sending a report through a
    // pipe does not change the table.
    s.precision(17);
    s << index << '\t' << g.seed << '\t' << g.death << '\t' << g.length << '\t' << g.score << '\t' << g.waves << '\t'
      << g.powerUps << '\t';
    for (size_t i = 0; i < g.specials.size(); ++i) s << (i ? "|" : "") << g.specials[i];
    s << '\t';
    for (size_t i = 0; i < g.livesTo.size(); ++i) s << (i ? "|" : "") << g.livesTo[i];
    s << '\t';
    for (size_t i = 0; i < g.livesAt.size(); ++i) s << (i ? "|" : "") << g.livesAt[i];
    s << '\n';
    return s.str();
}

// An empty string gives no parts at all, and an empty part after the last separator is dropped,
// while empty parts in the middle are kept: "a||b" gives three, "a|" gives one.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    if (s.empty()) return out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    return out;
}

bool decode(const std::string& line, size_t& index, GameReport& g) {
    std::vector<std::string> f = split(line, '\t');
    // The seven single values must be there. A game that lost no life ends in a tab, for which
    // split gives nine fields; the resize puts the empty tenth back so that f[9] can be read.
    if (f.size() < 7) return false;
    f.resize(10);
    index = std::stoul(f[0]);
    g.seed = std::stoull(f[1]);
    g.death = std::stod(f[2]);
    g.length = std::stod(f[3]);
    g.score = std::stoi(f[4]);
    g.waves = std::stoi(f[5]);
    g.powerUps = std::stoi(f[6]);
    for (const std::string& n : split(f[7], '|')) g.specials.push_back(std::stoi(n));
    g.livesTo = split(f[8], '|');
    for (const std::string& t : split(f[9], '|')) g.livesAt.push_back(std::stod(t));
    // The table looks up livesAt with the index of livesTo, so a report whose two lists differ in
    // length is refused.
    return g.livesAt.size() == g.livesTo.size();
}

// Interpolates between the two nearest sorted values. For 10, 20, 40, 80 and q = 0.25, at is 0.75,
// so the result is 10 + (20 - 10) * 0.75 = 17.5. q must lie in 0 to 1; at q = 1 the min keeps hi
// on the last value.
double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    double at = q * double(v.size() - 1);
    size_t lo = size_t(std::floor(at)), hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

}  // namespace

GameReport playBalanceGame(const Options& base) {
    Options o = base;
    o.headless = true;
    o.autoplay = true;
    o.script.clear();
    o.trace.clear();
    o.prefs.clear();  // records in memory: a balance run leaves the player's alone
    // The script is cleared above, so this limit is what stops a game the bot survives.
    if (!o.until) o.until = kDefaultUntil;
    GameReport g;
    g.seed = o.seed;
    Session s(o);
    s.begin();
    Engine& e = s.engine();
    // Ids of the gold cubes already subscribed to. The loop meets a living cube again on every
    // step, and a second subscription would count its one death twice.
    std::set<uint64_t> goldSeen;
    // The handlers hold this count weakly, so they do not keep it alive. It is declared after the
    // session and goes before it: a handler called while the session is torn down finds nothing to
    // lock.
    auto powerUps = std::make_shared<int>(0);
    size_t livesSeen = 0;
    while (s.step(1.f / 60)) {
        // livesSeen marks how far the player's list has been read; entries past it are new since
        // the last step and get the time of this one.
        if (Player* p = Player::instance.get())
            for (; livesSeen < p->livesLostTo.size(); ++livesSeen) g.livesAt.push_back(e.time());
        // Every gold cube that dies drops one power-up.
        for (Enemy* en : e.each<Enemy>())
            if (en->gold && goldSeen.insert(en->gameObject()->id()).second)
                en->OnDeath.subscribeWhile(powerUps, [w = std::weak_ptr<int>(powerUps)] {
                    if (auto n = w.lock()) ++*n;
                });
        GameManager* gm = GameManager::instance.get();
        if (gm && gm->GameOver()) {
            // Left at -1 when the loop ends without a game over, which the table shows as "alive".
            g.death = e.time();
            break;
        }
    }
    g.length = e.time();
    g.powerUps = *powerUps;
    if (Player* p = Player::instance.get()) {
        g.score = p->Score();
        g.livesTo = p->livesLostTo;
    }
    // When step returns false the loop body is skipped, so lives lost in that last step have no
    // time yet; they get the length of the game. Without a player livesTo is empty, and this
    // empties livesAt too.
    g.livesAt.resize(g.livesTo.size(), g.length);
    GameManager* gm = GameManager::instance.get();
    if (EnemySpawner* w = gm ? gm->Spawner().get() : nullptr) {
        g.waves = w->wavesSpawned;
        g.specials.assign(w->specialWavesStarted.begin(), w->specialWavesStarted.end());
    }
    s.finish();
    return g;
}

std::string balanceTable(const std::vector<GameReport>& games, double until) {
    const auto& kinds = EnemySpawner::specialWaves();
    std::ostringstream out;
    out << "balance: " << games.size() << " games, seeds " << (games.empty() ? 0 : games.front().seed) << " to "
        << (games.empty() ? 0 : games.back().seed) << ", " << until << " s at most each\n\n";
    out << "  seed   death s  score  waves  power-ups  special waves met; lives taken by\n";
    std::vector<double> survival;
    // close and late count some of the same lives again, so one life can stand in all three maps.
    std::map<std::string, int> lethal, close, late;
    std::vector<int> met(kinds.size(), 0);
    int lives = 0;
    for (const GameReport& g : games) {
        // A game still alive at the end counts with the time it was played, so the survival
        // figures cannot tell it from a death at the limit.
        double lasted = g.death >= 0 ? g.death : g.length;
        survival.push_back(lasted);
        std::string specials;
        for (size_t i = 0; i < g.specials.size() && i < kinds.size(); ++i) {
            met[i] += g.specials[i];
            if (g.specials[i]) specials += (specials.empty() ? "" : " ") + std::string(kinds[i].shortName) + "×" + std::to_string(g.specials[i]);
        }
        std::string taken;
        for (size_t i = 0; i < g.livesTo.size(); ++i) {
            const std::string& c = g.livesTo[i];
            taken += (taken.empty() ? "" : ", ") + c + " " + fmt("%.1f", g.livesAt[i]);
            ++lethal[waveKindOf(c)];
            ++lives;
            // A life lost hard on another: no time to react between the two.
            if (i > 0 && g.livesAt[i] - g.livesAt[i - 1] < kCloseLoss) ++close[waveKindOf(c)];
            if (g.livesAt[i] >= 600) ++late[waveKindOf(c)];
        }
        char row[96];
        std::snprintf(row, sizeof row, "%6llu  %8s  %5d  %5d  %9d  ", (unsigned long long)g.seed,
                      g.death >= 0 ? fmt("%.1f", g.death).c_str() : "alive", g.score, g.waves, g.powerUps);
        out << row << (specials.empty() ? "-" : specials) << "; " << (taken.empty() ? "-" : taken) << "\n";
    }
    out << "\nsurvival (s): median " << fmt("%.1f", quantile(survival, 0.5)) << ", quartiles "
        << fmt("%.1f", quantile(survival, 0.25)) << " to " << fmt("%.1f", quantile(survival, 0.75)) << ", range "
        << fmt("%.1f", quantile(survival, 0)) << " to " << fmt("%.1f", quantile(survival, 1)) << "\n";
    out << "alive after minute:";
    // A limit of 90 s gives minutes 1 and 2, as the part minute is rounded up. The first minute
    // with nobody alive is still printed, then the row ends.
    for (int m = 1; m <= int(std::ceil(until / 60)); ++m) {
        int alive = 0;
        for (double t : survival) alive += t >= 60.0 * m;
        out << " " << m << ":" << (games.empty() ? 0 : 100 * alive / int(games.size())) << "%";
        if (alive == 0) break;
    }
    out << "\nspecial waves met (all games):";
    for (size_t i = 0; i < kinds.size(); ++i) out << " " << kinds[i].shortName << " " << met[i];
    out << "\nlives taken, by wave kind:";
    // Counts are stored negated so that a plain sort puts the largest first and equal counts in
    // order of name: 8, 5, 5 sort as -8, -5, -5.
    std::vector<std::pair<int, std::string>> byCount;
    for (auto& [k, n] : lethal) byCount.push_back({-n, k});
    std::sort(byCount.begin(), byCount.end());
    if (byCount.empty()) out << " none";
    for (auto& [n, k] : byCount) out << "\n  " << k << ": " << -n << " (" << (100 * -n / std::max(lives, 1)) << "%)";
    auto counts = [&](const char* title, const std::map<std::string, int>& m) {
        int all = 0;
        std::string by;
        for (auto& [k, n] : m) {
            all += n;
            by += (by.empty() ? "" : ", ") + k + " " + std::to_string(n);
        }
        out << "\n" << title << ": " << all << (by.empty() ? "" : " (" + by + ")");
    };
    counts("lives lost after minute 10", late);
    counts(("lives lost within " + fmt("%.1f", kCloseLoss) + " s of the one before").c_str(), close);
    out << "\n";
    return out.str();
}

// hardware_concurrency may return 0 when it cannot tell; balanceRun then still uses one worker.
int runBalance(const Options& o) {
    std::string table, error;
    if (!balanceRun(o, std::thread::hardware_concurrency(), table, error)) {
        std::cerr << "skyshaft: --balance: " << error << "\n";
        return 1;
    }
    std::cout << table;
    return 0;
}

bool balanceRun(const Options& o, size_t cores, std::string& table, std::string& error) {
    const size_t n = size_t(std::max(o.balance, 0));
    const double until = o.until ? *o.until : kDefaultUntil;
    // At most one worker a game and at least one in all: 5 games on 16 cores start 5 workers.
    const size_t workers = std::max<size_t>(1, std::min<size_t>(n, cores));
    // The game's singletons are one per process, so each worker is a process of
    // its own; worker k plays games k, k + workers, ... and sends each as a line.
    std::vector<int> fds;
    std::vector<pid_t> pids;
    for (size_t k = 0; k < workers; ++k) {
        int p[2];
        if (pipe(p) != 0) {
            error = "could not make a pipe";
            return false;
        }
        // Text still buffered at the fork would be copied into the worker and could come out
        // twice.
        std::cout.flush();
        std::cerr.flush();
        pid_t pid = fork();
        if (pid < 0) {
            error = "could not start a worker";
            return false;
        }
        if (pid == 0) {
            close(p[0]);
            int status = 0;
            for (size_t i = k; i < n; i += workers) {
                Options g = o;
                // The seed depends on the game number alone, not on the worker. With seed 1, 5
                // games and 2 workers, worker 0 plays seeds 1, 3, 5 and worker 1 plays 2, 4.
                g.seed = o.seed + i;
                g.until = until;
                try {
                    std::string line = encode(i, playBalanceGame(g));
                    // write may take only part of the line, so the rest is sent from where it
                    // stopped.
                    for (size_t off = 0; off < line.size();) {
                        ssize_t w = write(p[1], line.data() + off, line.size() - off);
                        if (w <= 0) _exit(1);
                        off += size_t(w);
                    }
                } catch (const std::exception& e) {
                    std::cerr << "skyshaft: balance game " << i << ": " << e.what() << "\n";
                    status = 1;
                    break;
                }
            }
            close(p[1]);
            // _exit leaves without running the exit handlers and static destructors the worker
            // inherited from the parent.
            _exit(status);
        }
        // Must happen before the next fork. A write end left open here or inherited by a later
        // worker would keep this pipe from ever reporting its end, and the read loop would not
        // finish.
        close(p[1]);
        fds.push_back(p[0]);
        pids.push_back(pid);
    }
    std::vector<GameReport> games(n);
    std::vector<bool> have(n, false);
    std::vector<std::string> partial(workers);
    size_t done = 0, open = workers;
    std::vector<bool> closed(workers, false);
    while (open > 0) {
        std::vector<pollfd> pf;
        // pf holds only the pipes still open, so its positions are not worker numbers; which maps
        // them back.
        std::vector<size_t> which;
        for (size_t k = 0; k < workers; ++k)
            if (!closed[k]) {
                pf.push_back({fds[k], POLLIN, 0});
                which.push_back(k);
            }
        if (poll(pf.data(), pf.size(), -1) < 0) continue;
        for (size_t j = 0; j < pf.size(); ++j) {
            // A worker that exits with nothing left to read may show up as POLLHUP alone; the read
            // then returns 0 and closes the pipe.
            if (!(pf[j].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            size_t k = which[j];
            char buf[4096];
            ssize_t r = read(fds[k], buf, sizeof buf);
            if (r <= 0) {
                closed[k] = true;
                close(fds[k]);
                --open;
                continue;
            }
            // A read can end in the middle of a line or bring several; the unfinished tail waits
            // here for the next read.
            partial[k].append(buf, size_t(r));
            for (size_t nl; (nl = partial[k].find('\n')) != std::string::npos;) {
                std::string line = partial[k].substr(0, nl);
                partial[k].erase(0, nl + 1);
                size_t index = 0;
                GameReport g;
                // Each game is taken once, so done equals n only when every slot of games is
                // filled.
                if (decode(line, index, g) && index < n && !have[index]) {
                    games[index] = std::move(g);
                    have[index] = true;
                    ++done;
                    std::cerr << "\rbalance: " << done << "/" << n << " games" << std::flush;
                }
            }
        }
    }
    int failed = 0;
    // Waiting comes after the pipes are drained: a worker blocked on a full pipe could not exit.
    for (pid_t pid : pids) {
        int st = 0;
        waitpid(pid, &st, 0);
        failed += !(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }
    std::cerr << "\n";
    if (failed || done != n) {
        error = std::to_string(n - done) + " of " + std::to_string(n) + " games did not finish";
        return false;
    }
    table = balanceTable(games, until);
    return true;
}

}  // namespace sky::app
