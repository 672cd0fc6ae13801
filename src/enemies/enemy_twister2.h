#pragma once
// A boss that turns a pivot instead of itself and fires two bullets a burst in
// opposite directions along the line from the pivot to a marker that turns with
// it. The marker's distance from the pivot scales the bullets' speed: at 1 they
// fly at their template's speed. The pivot keeps turning while the game is paused.
#include "enemies/enemy_shooter.h"

namespace sky {

class EnemyTwister2 : public Derived<EnemyTwister2, EnemyShooter> {
public:
    static constexpr const char* kKind = "EnemyTwister2";
    static void define(Kind<EnemyTwister2>& k) {
        k.field("rotationSpeed", &EnemyTwister2::rotationSpeed)
            .field("shootPivot", &EnemyTwister2::shootPivot)
            .field("shootDirection", &EnemyTwister2::shootDirection);
    }

    float rotationSpeed = 10;  // degrees per second of the pivot, +x towards +y
    ObjRef shootPivot;         // what turns
    ObjRef shootDirection;     // the marker, a descendant of the pivot

    void start() override;
    void update() override;
    Routine shoot() override;
};

}  // namespace sky
