// How the bot fares against each shooting kind and boss, for balance work:
//   build/bot_fire_report [SECONDS] [RUNS]
// Each kind alone as shipped (it descends and can be shot down; bosses come in at
// the top as their waves bring them), held in place and unkillable, and as shipped
// with the regular waves coming too; RUNS seeds each (default 30 s, 10 runs).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "face_fire.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    const std::string data = std::string(SKY_SOURCE_DIR) + "/data";
    const struct { const char* kind; float x, y; } kinds[] = {
        {"enemyShooter", 0, 12}, {"enemyShooterTripleSimple", 0, 12}, {"enemyShooterCross", 0, 12},
        {"enemyShooterSideways", 5, 12}, {"enemyShooterTriple", 0, 20.5f}, {"enemyTwister", 0, 20.5f},
        {"enemyTwister2", 0, 20.5f}};
    const char* modes[] = {"as shipped", "unkillable", "with waves"};
    std::printf("%.0f s a run, %d runs each\n", seconds, runs);
    for (auto k : kinds)
        for (int mode = 0; mode < 3; ++mode) {
            int survived = 0, lives = 0, killed = 0;
            double killTime = 0;
            for (int seed = 1; seed <= runs; ++seed) {
                float y = mode == 1 && k.y > 20 ? 13.f : k.y;  // a held boss stands where it would halt
                sky::test::Outcome r = sky::test::face(data, k.kind, k.x, y, uint64_t(seed), mode == 1 ? 100000.f : 0.f,
                                                       seconds, mode == 2);
                survived += r.lives > 0;
                lives += std::max(r.lives, 0);
                if (!r.shooterAlive) {
                    ++killed;
                    killTime += r.killedAt;
                }
            }
            std::printf("%-26s %-10s survived %2d/%d, lives left %2d/%d, shot down %2d/%d", k.kind, modes[mode],
                        survived, runs, lives, 3 * runs, killed, runs);
            if (killed) std::printf(" (after %.1f s on average)", killTime / killed);
            std::printf("\n");
        }
}
