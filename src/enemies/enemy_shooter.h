#pragma once
// The enemy that fires back: an enemy with a burst timer. Every so often it starts a
// burst, a timed routine that fires a number of shots spaced in time, and the timer
// waits until the burst is over before it counts again. This one fires each shot as
// one enemy bullet straight down its own downward axis; the pattern shooters replace
// the burst.
//
// Its start hook replaces the enemy's own and makes none of its subscriptions: a
// shooter is not frozen by a pause, and its hits and death do not reach the streak.
#include "enemies/enemy.h"

namespace sky {

class BulletEnemy;

class EnemyShooter : public Derived<EnemyShooter, Enemy> {
public:
    static constexpr const char* kKind = "EnemyShooter";
    // Kinds derived from it (Derived<Cross, EnemyShooter>) start with these too.
    static void define(Kind<EnemyShooter>& k) {
        k.field("shotsPerBurst", &EnemyShooter::shotsPerBurst).atLeast(0)
            .field("timeBetweenBursts", &EnemyShooter::timeBetweenBursts).atLeast(0)
            .field("timeBetweenShots", &EnemyShooter::timeBetweenShots).atLeast(0)
            .field("bullet", &EnemyShooter::bullet)
            .field("bulletsPerShot", &EnemyShooter::bulletsPerShot).atLeast(0)
            .field("angle", &EnemyShooter::angle);
    }

    int shotsPerBurst = 0;
    float timeBetweenBursts = 0;  // from the end of one burst to the start of the next
    float timeBetweenShots = 0;   // wait after each shot of a burst
    Template bullet;              // carries a BulletEnemy
    int bulletsPerShot = 3;       // bullets in one fan of the pattern shooters
    float angle = 10;             // degrees between neighbours in a fan
    float burstTimer = 0;         // time left until the next burst
    bool countTime = true;        // false while a burst runs

    void start() override;
    void update() override;

    // A new burst routine; started only by the frame tick.
    virtual Routine shoot();

protected:
    // One bullet at the shooter's position + dir x 0.5, flying along dir at its
    // template's speed; null when the template carries no enemy bullet.
    BulletEnemy* fireBullet(Vec3 dir);
    void shootSound();
};

}  // namespace sky
