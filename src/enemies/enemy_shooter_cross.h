#pragma once
// A shooter that fires a fan of bullets to the right, then up, then left, then
// down: four shots a burst, a quarter turn apart, fixed in the field's axes.
#include <vector>

#include "enemies/enemy_shooter.h"

namespace sky {

class EnemyShooterCross : public Derived<EnemyShooterCross, EnemyShooter> {
public:
    static constexpr const char* kKind = "EnemyShooterCross";

    // The fans, bulletsPerShot directions each: right, up, left and down.
    std::vector<Vec3> dir1, dir2, dir3, dir4;
    std::vector<std::vector<Vec3>> dir;  // dir1 to dir4, in this order

    void start() override;
    Routine shoot() override;
};

}  // namespace sky
