#pragma once
// A player bullet: flies straight at its own speed, hurts the first enemy it
// enters (every one it passes, when piercing), leaves a burst in its colour at
// each hit and is removed at its first hit or by a boundary wall. The base of the
// enemy bullet, which replaces the flight and the contact handler.
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/render/renderers.h"

namespace sky {

// A kind derived from Bullet (the enemy bullet) is Derived<BulletEnemy, Bullet>
// with its overrides, and starts with Bullet's fields.
class Bullet : public ComponentOf<Bullet> {
public:
    static constexpr const char* kKind = "Bullet";
    static void define(Kind<Bullet>& k) { k.field("speed", &Bullet::speed).range(-1e4, 1e4).field("damage", &Bullet::damage).range(0, 1e6); }

    float Damage() const { return damage; }
    void Damage(float v) { damage = v; }
    float Speed() const { return speed; }
    void Speed(float v) { speed = v; }
    bool Piercing() const { return piercing; }
    void Piercing(bool v) { piercing = v; }
    Vec3 MoveDirection() const { return moveDir; }
    void MoveDirection(Vec3 v) { moveDir = v; }
    TrailRenderer* Trail() const { return trail.get(); }

    void awake() override;
    // Flight, replaced by the enemy bullet.
    void fixedUpdate() override;
    // Hit test, replaced by the enemy bullet.
    void onTriggerEnter(GameObject& other) override;

protected:
    float speed = 5;    // units per second
    float damage = 0;   // of the next hit; the weapon sets it

private:
    void impact(GameObject& g);

    bool piercing = false;
    Vec3 moveDir;
    Ref<TrailRenderer> trail;
};

}  // namespace sky
