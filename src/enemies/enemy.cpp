#include "enemies/enemy.h"

#include "enemies/enemy_shield.h"
#include "frontend/audio_manager.h"
#include "game/game_manager.h"
#include "hud/gui_script.h"
#include "platform/anim/animator.h"
#include "platform/physics/components.h"
#include "platform/render/renderers.h"
#include "player/buffs.h"
#include "player/player.h"
#include "player/player_attack.h"
#include "waves/enemy_spawner.h"

namespace sky {

namespace {
RegisterComponent<Enemy> reg;
}

// Kinds derived from Enemy (Derived<Shooter, Enemy>) start with all of these.
void Enemy::define(Kind<Enemy>& k) {
    k.field("speed", &Enemy::speed).range(-1000, 1000)
        .field("livesMax", &Enemy::livesMax).range(0, 1e6)
        .field("scoreReward", &Enemy::scoreReward).range(0, 1e6)
        .field("gold", &Enemy::gold)
        .field("trackHp", &Enemy::trackHp)
        .field("boss", &Enemy::boss)
        .event("OnHpChanged", &Enemy::OnHpChanged)
        .event("OnShieldChanged", &Enemy::OnShieldChanged)
        .event("OnDeath", &Enemy::OnDeath);
}

void Enemy::awake() {
    animator = gameObject()->getComponent<Animator>();
    rb = gameObject()->getComponent<Rigidbody>();
}

void Enemy::start() { startEnemy(); }

void Enemy::startEnemy() {
    lives = livesMax;
    if (GameManager* gm = GameManager::instance.get()) {
        gm->OnGamePaused.subscribe(this, [this] { paused(); });
        gm->OnGameUnPaused.subscribe(this, [this] { unPaused(); });
    }
    // The weapon keeps the streak: it sees every loss of lives and every death.
    OnHpChanged.subscribe(this, [this] {
        if (Player* p = Player::instance.get()) p->Attack()->updateLastDamagedEnemy(this);
    });
    OnDeath.subscribe(this, [this] {
        if (Player* p = Player::instance.get()) p->Attack()->checkStreak(this);
    });
}

void Enemy::paused() {
    if (Rigidbody* body = rb.get()) {
        // A second pause before the unpause must not save "all frozen" as what to
        // give back, or the cube would stay frozen for the rest of the game.
        if (!frozenByPause_) myConstraints = body->constraints();
        frozenByPause_ = true;
        body->setConstraints(physics::Freeze::All);
    }
}

void Enemy::unPaused() {
    frozenByPause_ = false;
    if (Rigidbody* body = rb.get()) body->setConstraints(myConstraints);
}

void Enemy::fixedUpdate() {
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->Paused()) return;
    float t = engine().deltaTime();
    GameObject* o = gameObject();
    Vec3 p = o->position();
    o->setPosition({p.x, p.y - speed * t, p.z});
    if (boss && speed > 0) {
        // A third of a unit per second of speed lost every second: a boss starting at
        // speed s stops after 3 s seconds, 1.5 s^2 below where it started.
        speed += t / -3.f;
        if (speed <= 0) {
            speed = 0;
            if (Rigidbody* body = rb.get()) body->setConstraints(physics::Freeze::Position);
        }
    }
}

void Enemy::loseLife(float amount) {
    if (lives <= 0) return;  // already dead; its removal is pending
    if (shield > 0) {
        loseShield(amount);
        if (Animator* a = animator.get()) a->setTrigger("damaged");
        return;
    }
    lives -= amount;
    if (lives <= 0) death();
    else if (Animator* a = animator.get()) a->setTrigger("damaged");
    // On the lethal hit the rest runs after the whole death: the weapon first sees
    // the death, then the damage, and the explosion is heard before the hit.
    if (trackHp)
        if (GUIscript* gui = GUIscript::instance.get()) {
            if (lives <= 0) gui->setHpBarActive(false);
            gui->updateHpFill(lives / livesMax);
        }
    OnHpChanged.raise();
    if (AudioManager* audio = AudioManager::instance.get()) audio->playHit(gameObject()->position().x);
}

void Enemy::loseShield(float amount) {
    // The whole hit goes to the shield; what lies beyond it is lost, not carried over.
    shield -= amount;
    if (GameObject* s = shieldGO.get())
        if (auto* visual = s->getComponent<EnemyShield>()) {
            visual->pulse();
            if (shield <= 0) visual->Dead(true);
        }
    OnShieldChanged.raise();
}

void Enemy::setShield(float amount) {
    shield = amount;
    shieldMax = amount;
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    GameObject* o = gameObject();
    GameObject* s = engine().instantiate(gm->EnemyShield(), o->position(), Quat::identity(), o);
    shieldGO = s ? s->ref() : ObjRef{};
}

void Enemy::death() {
    GameManager* gm = GameManager::instance.get();
    GameObject* o = gameObject();
    auto* mesh = o->getComponent<MeshRenderer>();
    if (gm) gm->spawnEnemyDead(o->position(), o->rotation(), mesh ? mesh->material : render::Material{});
    // Every kill makes the waves come a little sooner and the cubes a little faster.
    if (EnemySpawner* spawner = gm ? gm->Spawner().get() : nullptr) {
        spawner->TimeBetweenEnemies(spawner->TimeBetweenEnemies() - 0.035f);
        spawner->EnemySpeed(spawner->EnemySpeed() + 0.035f);
    }
    if (Player* player = Player::instance.get()) {
        player->addScore(scoreReward, *this);
        if (gold)
            if (sky::Buffs* buffs = player->Buffs()) buffs->getRandomBuff();
    }
    OnDeath.raise();
    if (AudioManager* audio = AudioManager::instance.get()) audio->explodeSound(o->position().x);
    if (gm) gm->incrementCubesDestroyed();
    // The removal takes effect at the end of the frame: the rest of the hit still
    // runs on this enemy.
    engine().destroy(o);
}

}  // namespace sky
