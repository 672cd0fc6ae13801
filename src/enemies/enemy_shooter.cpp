#include "enemies/enemy_shooter.h"

#include "frontend/audio_manager.h"
#include "game/game_manager.h"
#include "projectiles/bullet_enemy.h"

namespace sky {

namespace {
RegisterComponent<EnemyShooter> reg;
}

void EnemyShooter::start() {
    // Each shooter draws its own first wait, so a group does not fire in step.
    burstTimer = engine().random().range(0.f, timeBetweenBursts);
    lives = livesMax;
}

void EnemyShooter::update() {
    GameManager* gm = GameManager::instance.get();
    if ((gm && gm->Paused()) || !countTime) return;
    burstTimer -= engine().deltaTime();
    if (burstTimer <= 0) {
        // The timer restarts now but counts only once the burst has ended.
        burstTimer = timeBetweenBursts;
        startRoutine(shoot());
    }
}

Routine EnemyShooter::shoot() {
    countTime = false;
    for (int i = 0; i < shotsPerBurst; ++i) {
        Vec3 d = gameObject()->rotation().rotate({0, -1, 0});
        fireBullet(d);
        shootSound();
        // Waits run on game time, so a burst goes on through a pause; its bullets
        // stand where they were made until the unpause.
        co_await waitFor(timeBetweenShots);
    }
    countTime = true;
}

BulletEnemy* EnemyShooter::fireBullet(Vec3 dir) {
    GameObject* o = engine().instantiate(bullet, gameObject()->position() + dir * 0.5f, Quat::identity());
    BulletEnemy* b = o ? o->getComponent<BulletEnemy>() : nullptr;
    if (b) {
        b->MoveDirection(dir);
        b->firedBy = gameObject()->name;
    }
    return b;
}

void EnemyShooter::shootSound() {
    if (AudioManager* audio = AudioManager::instance.get()) audio->enemyShootSound(gameObject()->position().x);
}

}  // namespace sky
