#pragma once
// The bot against one enemy: the enemy placed above the ship, the regular waves
// held off unless asked for, and the bot at the controls for a while.
#include <set>
#include <string>

#include "app/session.h"
#include "enemies/enemy.h"
#include "game/game_manager.h"
#include "player/player.h"
#include "projectiles/bullet_enemy.h"
#include "waves/enemy_spawner.h"

namespace sky::test {

struct Outcome {
    int lives = 0;
    int bullets = 0;
    bool shooterAlive = false;
    double killedAt = -1;  // when the shooter went, if it did
};

// `livesMax` 0 keeps the template's lives and speed; a large one also holds the
// shooter in place, so it goes on firing for the whole run however well the bot
// shoots.
inline Outcome face(const std::string& dataDir, const std::string& kind, float x, float y, uint64_t seed,
                    float livesMax, double seconds = 30, bool waves = false) {
    app::Options o;
    o.headless = true;
    o.autoplay = true;
    o.seed = seed;
    o.data = dataDir;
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

}  // namespace sky::test
