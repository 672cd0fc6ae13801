#pragma once
// A burst shooter that does not descend: it shuttles left and right across the
// field at a fixed height, turning once it passes the distance from the middle it
// started at, and fires straight down. Each one fires 1 to 4 shots a burst, drawn
// when it starts, whatever its template says.
#include "enemies/enemy_shooter.h"

namespace sky {

class EnemyShooterSideways : public Derived<EnemyShooterSideways, EnemyShooter> {
public:
    static constexpr const char* kKind = "EnemyShooterSideways";
    static void define(Kind<EnemyShooterSideways>& k) { k.field("left", &EnemyShooterSideways::left); }

    bool left = false;  // starts moving right to left
    int moveDir = 1;    // +1 towards +x, -1 towards -x
    float maxX = 0;     // turning distance from x = 0, from the start position

    bool RightToLeft() const { return left; }
    void RightToLeft(bool v) { left = v; }

    void start() override;
    // Replaces the descent and the boss braking.
    void fixedUpdate() override;
};

}  // namespace sky
