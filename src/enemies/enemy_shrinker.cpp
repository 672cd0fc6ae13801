#include "enemies/enemy_shrinker.h"

#include "frontend/audio_manager.h"
#include "platform/physics/components.h"
#include "player/player.h"
#include "player/player_attack.h"

namespace sky {

namespace {
RegisterComponent<EnemyShrinker> reg;
}

void EnemyShrinker::start() {
    startEnemy();
    scale = gameObject()->localScale.x;
    Random& r = engine().random();
    float a = r.range(0.f, maxTorque);
    float b = r.range(0.f, maxTorque);
    float c = r.range(0.f, maxTorque);
    // One push for one physics step; from then on it tumbles as the physics lets it.
    if (Rigidbody* body = rb.get()) body->addTorque({a, b, c});
}

void EnemyShrinker::loseLife(float) {
    // The strength of the hit plays no part: each one takes the same share off.
    scale *= shrinkMultiplier;
    if (AudioManager* audio = AudioManager::instance.get()) audio->playHit(gameObject()->position().x);
    if (Player* p = Player::instance.get())
        if (PlayerAttack* attack = p->Attack()) attack->updateLastDamagedEnemy(this);
}

void EnemyShrinker::fixedUpdate() {
    if (dead_) return;
    Enemy::fixedUpdate();
    // No pause test from here on: a hit just before a pause still shrinks it.
    GameObject* o = gameObject();
    if (scale < o->localScale.x) {
        float step = engine().deltaTime() * shrinkSpeed;
        o->localScale -= Vec3{1, 1, 1} * step;
        if (o->localScale.x < scale) o->localScale = {scale, scale, scale};
    }
    if (o->localScale.x <= 1) {
        dead_ = true;
        death();
    }
}

}  // namespace sky
