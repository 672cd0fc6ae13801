#pragma once
// Every cube enemy: it descends, takes each hit first on an optional shield and
// then on its lives, reports every change through three events, and at zero lives
// runs its death (debris, quicker waves, score, a power-up for gold cubes, the
// explosion, the destroyed-cubes record). Bosses brake to a halt on their way down;
// the kinds that run this start hook also freeze their physics body while the game
// is paused. Shooters and the shrinker derive from it.
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/fields.h"
#include "platform/physics/world.h"
#include "projectiles/damageable.h"

namespace sky {

class Animator;
class Rigidbody;

class Enemy : public ComponentOf<Enemy>, public Damageable {
public:
    static constexpr const char* kKind = "Enemy";
    static void define(Kind<Enemy>& k);

    Event OnHpChanged;
    Event OnShieldChanged;
    Event OnDeath;

    float speed = 0;
    float livesMax = 5;
    float shieldMax = 0;
    int scoreReward = 1;
    float lives = 0;
    float shield = 0;
    Ref<Animator> animator;
    Ref<Rigidbody> rb;
    ObjRef shieldGO;
    bool gold = false;
    bool trackHp = false;
    bool boss = false;
    physics::Freeze myConstraints = physics::Freeze::None;

    float Speed() const { return speed; }
    void Speed(float v) { speed = v; }
    float Lives() const { return lives; }
    float LivesMax() const { return livesMax; }
    void LivesMax(float v) { livesMax = v; }
    float ShieldMax() const { return shieldMax; }
    void ShieldMax(float v) { shieldMax = v; }
    float Shield() const { return shield; }
    void Shield(float v) { shield = v; }

    void awake() override;
    void start() override;
    void fixedUpdate() override;

    // One hit; player bullets and the shield bubble find it as the Damageable.
    void loseLife(float amount) override;
    void setShield(float amount);
    virtual void death();

protected:
    // The enemy base's own start steps; the shrinker runs them before its own.
    void startEnemy();

private:
    void loseShield(float amount);
    void paused();
    void unPaused();

    bool frozenByPause_ = false;  // frozen by a pause, myConstraints holds what to give back
};

}  // namespace sky
