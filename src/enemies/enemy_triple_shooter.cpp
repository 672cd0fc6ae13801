#include "enemies/enemy_triple_shooter.h"

#include "projectiles/bullet_enemy.h"

namespace sky {

namespace {
RegisterComponent<EnemyTripleShooter> reg;
}

void EnemyTripleShooter::start() {
    burstTimer = engine().random().range(0.f, timeBetweenBursts);
    lives = livesMax;
    int n = bulletsPerShot;
    shootDir1.clear();
    shootDir2.clear();
    for (int i = 0; i < n; ++i) shootDir1.push_back(directionDeg(270 + angle * float(i) - angle * float(n - 1) / 2));
    for (int i = 0; i < n - 1; ++i)
        shootDir2.push_back(directionDeg(270 + angle * float(i) + angle / 2 - angle * float(n - 1) / 2));
}

Routine EnemyTripleShooter::shoot() {
    countTime = false;
    for (int i = 0; i < shotsPerBurst; ++i) {
        // With one bullet a fan the second fan is empty: that shot fires nothing
        // but still sounds and waits.
        for (Vec3 v : dir1 ? shootDir1 : shootDir2)
            if (BulletEnemy* b = fireBullet(v)) b->Speed(3);
        dir1 = !dir1;
        shootSound();
        co_await waitFor(timeBetweenShots);
    }
    countTime = true;
}

}  // namespace sky
