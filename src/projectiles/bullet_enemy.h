#pragma once
// A bullet fired by an enemy. The shooter gives it a flight direction (and, for
// some patterns, a speed); it flies straight at direction x speed and costs the
// ship one life each time it enters it. It never removes itself: it flies on
// through the ship, and only the shield bubble or a boundary wall takes it away.
#include "projectiles/bullet.h"

namespace sky {

class BulletEnemy : public Derived<BulletEnemy, Bullet> {
public:
    static constexpr const char* kKind = "BulletEnemy";

    // Hides the player bullet's direction: an enemy bullet flies along its own, and
    // the length it is given scales its speed.
    Vec3 MoveDirection() const { return moveDirection; }
    void MoveDirection(Vec3 v) { moveDirection = v; }

    void fixedUpdate() override;
    void onTriggerEnter(GameObject& other) override;

private:
    Vec3 moveDirection;
};

}  // namespace sky
