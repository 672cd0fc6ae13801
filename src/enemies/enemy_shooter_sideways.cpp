/*
 * Slides a shooter back and forth across the field in place of the enemy's descent, while the
 * inherited burst timer goes on firing.
 */
#include "enemies/enemy_shooter_sideways.h"

#include <cmath>

#include "game/game_manager.h"

namespace sky {

namespace {
RegisterComponent<EnemyShooterSideways> reg;
}

void EnemyShooterSideways::start() {
    burstTimer = engine().random().range(0.f, timeBetweenBursts);
    lives = livesMax;
    // The starting distance from x = 0 bounds both sides: a start at -4 turns just past -4 and 4.
    maxX = std::fabs(gameObject()->position().x);
    if (left) moveDir = -1;
    shotsPerBurst = engine().random().range(1, 5);
}

void EnemyShooterSideways::fixedUpdate() {
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->Paused()) return;
    GameObject* o = gameObject();
    Vec3 p = o->position() + Vec3{speed * engine().deltaTime() * float(moveDir), 0, 0};
    o->setPosition(p);
    // It turns one step beyond the turning point, so it never strays further.
    if (p.x > maxX || p.x < -maxX) moveDir = -moveDir;
}

}  // namespace sky
