#include "enemies/enemy_twister.h"

namespace sky {

namespace {
RegisterComponent<EnemyTwister> reg;
}

void EnemyTwister::start() {
    // No first wait is drawn: the first burst comes in the first unpaused frame.
    directions = {};
    lives = livesMax;
}

void EnemyTwister::update() {
    EnemyShooter::update();
    GameObject* o = gameObject();
    o->localRotation = (o->localRotation * Quat::aroundZ(rotationSpeed * engine().deltaTime())).normalized();
}

Routine EnemyTwister::shoot() {
    countTime = false;
    for (int i = 0; i < shotsPerBurst; ++i) {
        Quat r = gameObject()->rotation();
        directions = {r.rotate({0, -1, 0}), r.rotate({0, 1, 0}), r.rotate({1, 0, 0}), r.rotate({-1, 0, 0})};
        for (Vec3 v : directions) fireBullet(v);
        co_await waitFor(timeBetweenShots);
        // The sound follows its shot by one wait.
        shootSound();
    }
    countTime = true;
}

}  // namespace sky
