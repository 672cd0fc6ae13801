// The bot against enemy fire: a shooter placed above the ship, the regular waves held
// off so that only its bullets count, and the bot at the controls for 30 s.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../support/files.h"
#include "app/session.h"
#include "enemies/enemy.h"
#include "game/game_manager.h"
#include "player/player.h"
#include "waves/enemy_spawner.h"

using namespace sky;

namespace {

struct Outcome {
    int lives = 0;
    int bullets = 0;
    bool shooterAlive = false;
};

// `livesMax` 0 keeps the template's lives and speed; a large one also holds the
// shooter in place, so it goes on firing for the whole run however well the bot
// shoots.
Outcome face(const std::string& kind, float x, float y, uint64_t seed, float livesMax, double seconds = 30) {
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
        director->Spawning(false);
        s.step(1.f / 60);
        for (Component* c : e.liveComponents())
            if (c->gameObject()->tag == "bulletEnemy" && !c->gameObject()->isPrototype()) seen.insert(c->gameObject()->id());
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
// balance work (SKY_DODGE_REPORT=1).
TEST(Dodging, Report) {
    if (!std::getenv("SKY_DODGE_REPORT")) GTEST_SKIP() << "set SKY_DODGE_REPORT=1 to print the table";
    const struct { const char* kind; float y; } kinds[] = {
        {"enemyShooter", 12}, {"enemyShooterTripleSimple", 12}, {"enemyShooterCross", 12},
        {"enemyShooterSideways", 12}, {"enemyShooterTriple", 19}, {"enemyTwister", 19}, {"enemyTwister2", 19}};
    for (auto k : kinds)
        for (bool tough : {false, true}) {
            int survived = 0, lives = 0;
            for (uint64_t seed = 1; seed <= 10; ++seed) {
                Outcome r = face(k.kind, k.kind == std::string("enemyShooterSideways") ? 5.f : 0.f, k.y, seed,
                                 tough ? 100000.f : 0.f);
                survived += r.lives > 0;
                lives += std::max(r.lives, 0);
            }
            std::printf("%-26s %-10s survived %2d/10, lives left %d of 30\n", k.kind, tough ? "unkillable" : "as shipped",
                        survived, lives);
        }
}
