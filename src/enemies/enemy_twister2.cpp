#include "enemies/enemy_twister2.h"

namespace sky {

namespace {
RegisterComponent<EnemyTwister2> reg;
}

void EnemyTwister2::start() {
    // No first wait is drawn: the first burst comes in the first unpaused frame.
    lives = livesMax;
}

void EnemyTwister2::update() {
    EnemyShooter::update();
    if (GameObject* pivot = shootPivot.get())
        pivot->localRotation = (pivot->localRotation * Quat::aroundZ(rotationSpeed * engine().deltaTime())).normalized();
}

Routine EnemyTwister2::shoot() {
    countTime = false;
    GameObject* pivot = shootPivot.get();
    GameObject* marker = shootDirection.get();
    // Not normalised: the marker's distance is the bullets' speed factor.
    Vec3 d = pivot && marker ? marker->position() - pivot->position() : Vec3{};
    // Half the line away from the shooter on either side, each flying outward.
    fireBullet(d);
    fireBullet(-d);
    shootSound();
    co_await waitFor(timeBetweenShots);
    countTime = true;
}

}  // namespace sky
