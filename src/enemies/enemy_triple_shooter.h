#pragma once
// A shooter that fires downward fans, alternating between the full fan of
// bulletsPerShot bullets and one of a bullet fewer aimed into its gaps. The
// alternation runs on from burst to burst for the shooter's whole life.
#include <vector>

#include "enemies/enemy_shooter.h"

namespace sky {

class EnemyTripleShooter : public Derived<EnemyTripleShooter, EnemyShooter> {
public:
    static constexpr const char* kKind = "EnemyTripleShooter";

    std::vector<Vec3> shootDir1;  // the full fan, centred on straight down
    std::vector<Vec3> shootDir2;  // halfway between the directions of the full fan
    bool dir1 = true;             // the next shot uses shootDir1

    void start() override;
    Routine shoot() override;
};

}  // namespace sky
