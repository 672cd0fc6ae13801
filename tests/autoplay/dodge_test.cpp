// The bot against enemy fire: a shooter held above the ship that cannot be worn
// down, the regular waves held off so that only its bullets count, 30 s of play.
// (build/bot_fire_report prints how it fares against every kind and boss.)
#include <gtest/gtest.h>

#include "face_fire.h"

using namespace sky;
using sky::test::face;
using sky::test::Outcome;

TEST(Dodging, TheBotSurvivesASingleBurstShooterFor30SecondsMoreOftenThanNot) {
    int survived = 0;
    const int runs = 7;
    for (uint64_t seed = 1; seed <= runs; ++seed) {
        Outcome r = face(std::string(SKY_SOURCE_DIR) + "/data", "enemyShooter", float(int(seed % 5) - 2) * 2, 12, seed,
                         100000);
        EXPECT_TRUE(r.shooterAlive);
        EXPECT_GT(r.bullets, 20) << "it kept firing";
        survived += r.lives > 0;
    }
    EXPECT_GT(survived, runs / 2);
}
