// The bot against enemy fire: a shooter placed above the ship, the regular waves held
// off so that only its bullets count, and the bot at the controls for 30 s.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../support/files.h"
#include "app/session.h"
#include "enemies/enemy.h"
#include "game/game_manager.h"
#include "player/player.h"
#include "projectiles/bullet_enemy.h"
#include "waves/enemy_spawner.h"

using namespace sky;

namespace {

struct Outcome {
    int lives = 0;
    int bullets = 0;
    bool shooterAlive = false;
    double killedAt = -1;  // when the shooter went, if it did
};

// `livesMax` 0 keeps the template's lives and speed; a large one also holds the
// shooter in place, so it goes on firing for the whole run however well the bot
// shoots.
Outcome face(const std::string& kind, float x, float y, uint64_t seed, float livesMax, double seconds = 30,
             bool waves = false) {
    app::Options o;
    o.headless = true;
    o.autoplay = true;
    o.seed = seed;
    o.data = std::string(SKY_SOURCE_DIR) + "/data";
    app::Session s(o);
    s.begin();
    Engine& e = s.engine();
    EnemySpawner* director = GameManager::instance->Spawner().get();
    GameObject* g = director->createEnemy({x, y, 0}, e.findTemplate(kind));
    Ref<Enemy> shooter = g->getComponent<Enemy>();
    if (livesMax > 0) {
        shooter->LivesMax(livesMax);
        shooter->Speed(0);
    }
    Outcome out;
    std::set<uint64_t> seen;
    while (e.time() < seconds) {
        // Only this enemy: the bot's finger would start the waves.
        if (!waves) director->Spawning(false);
        s.step(1.f / 60);
        for (BulletEnemy* b : e.each<BulletEnemy>())
            if (!b->gameObject()->isPrototype()) seen.insert(b->gameObject()->id());
        if (!shooter.get() && out.killedAt < 0) out.killedAt = e.time();
        if (Player::instance->lives <= 0) break;
    }
    out.lives = Player::instance->lives;
    out.bullets = int(seen.size());
    out.shooterAlive = shooter.get() != nullptr;
    return out;
}

}  // namespace

TEST(Dodging, TheBotSurvivesASingleBurstShooterFor30SecondsMoreOftenThanNot) {
    int survived = 0;
    const int runs = 7;
    for (uint64_t seed = 1; seed <= runs; ++seed) {
        // A shooter that cannot be worn down, so its fire goes on for the whole run.
        Outcome r = face("enemyShooter", float(int(seed % 5) - 2) * 2, 12, seed, 100000);
        EXPECT_TRUE(r.shooterAlive);
        EXPECT_GT(r.bullets, 20) << "it kept firing";
        survived += r.lives > 0;
    }
    EXPECT_GT(survived, runs / 2);
}

// Not a test of a bound: prints how the bot fares against each shooting kind, for
// balance work (SKY_DODGE_REPORT=1): alone as shipped (it descends and can be shot
// down; bosses come in at the top as their waves bring them), held in place and
// unkillable, and as shipped with the regular waves coming too.
TEST(Dodging, Report) {
    if (!std::getenv("SKY_DODGE_REPORT")) GTEST_SKIP() << "set SKY_DODGE_REPORT=1 to print the table";
    const struct { const char* kind; float x, y; } kinds[] = {
        {"enemyShooter", 0, 12}, {"enemyShooterTripleSimple", 0, 12}, {"enemyShooterCross", 0, 12},
        {"enemyShooterSideways", 5, 12}, {"enemyShooterTriple", 0, 20.5f}, {"enemyTwister", 0, 20.5f},
        {"enemyTwister2", 0, 20.5f}};
    const char* modes[] = {"as shipped", "unkillable", "with waves"};
    const char* secondsSet = std::getenv("SKY_DODGE_SECONDS");
    const double seconds = secondsSet ? std::atof(secondsSet) : 30;
    for (auto k : kinds)
        for (int mode = 0; mode < 3; ++mode) {
            int survived = 0, lives = 0, killed = 0;
            double killTime = 0;
            for (uint64_t seed = 1; seed <= 10; ++seed) {
                float y = mode == 1 && k.y > 20 ? 13.f : k.y;  // a held boss stands where it would halt
                Outcome r = face(k.kind, k.x, y, seed, mode == 1 ? 100000.f : 0.f, seconds, mode == 2);
                survived += r.lives > 0;
                lives += std::max(r.lives, 0);
                if (!r.shooterAlive) {
                    ++killed;
                    killTime += r.killedAt;
                }
            }
            std::printf("%-26s %-10s survived %2d/10, lives left %2d/30, gone %2d/10 (after %.1f s on average)\n", k.kind,
                        modes[mode], survived, lives, killed, killed ? killTime / killed : 0.0);
        }
}
