/*
 * Builds four fans of directions once at the start, then fires one fan per shot whenever the
 * inherited burst timer runs out.
 */
#include "enemies/enemy_shooter_cross.h"

#include "projectiles/bullet_enemy.h"

namespace sky {

namespace {
RegisterComponent<EnemyShooterCross> reg;
}

void EnemyShooterCross::start() {
    burstTimer = engine().random().range(0.f, timeBetweenBursts);
    lives = livesMax;
    std::vector<Vec3>* fans[4] = {&dir1, &dir2, &dir3, &dir4};
    for (int g = 0; g < 4; ++g) {
        // With 3 bullets and an angle of 10, the fan at base 90 holds 80, 90 and 100 degrees.
        float base = 90.f * float(g);
        fans[g]->clear();
        // Centred on its base direction, `angle` degrees between neighbours.
        for (int j = 0; j < bulletsPerShot; ++j)
            fans[g]->push_back(directionDeg(base + angle * float(j) - angle * float(bulletsPerShot - 1) / 2));
    }
    dir = {dir1, dir2, dir3, dir4};
}

Routine EnemyShooterCross::shoot() {
    countTime = false;
    // The four fans set the burst's length; shotsPerBurst is not read here.
    for (const std::vector<Vec3>& fan : dir) {
        for (Vec3 v : fan) {
            Vec3 u = v.normalized();
            if (BulletEnemy* b = fireBullet(u)) b->Speed(3);
        }
        shootSound();
        co_await waitFor(timeBetweenShots);
    }
    countTime = true;
}

}  // namespace sky
