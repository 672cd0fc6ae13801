#pragma once
// A boss that turns steadily about its own axis and fires four bullets a shot
// along its own down, up, right and left, so its shots sweep round as it turns.
// It keeps turning while the game is paused.
#include <array>

#include "enemies/enemy_shooter.h"

namespace sky {

class EnemyTwister : public Derived<EnemyTwister, EnemyShooter> {
public:
    static constexpr const char* kKind = "EnemyTwister";
    static void define(Kind<EnemyTwister>& k) { k.field("rotationSpeed", &EnemyTwister::rotationSpeed); }

    float rotationSpeed = 10;         // degrees per second, +x towards +y
    std::array<Vec3, 4> directions;   // of the current shot

    void start() override;
    void update() override;
    Routine shoot() override;
};

}  // namespace sky
