#pragma once
// An invisible trigger volume at the edge of the play field. It removes the kinds
// of objects its flags name when they cross it, and a hold-releasing wall tells the
// wave director that an enemy has come far enough to let the next wave come.
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class Wall : public ComponentOf<Wall> {
public:
    static constexpr const char* kKind = "Wall";
    static void define(Kind<Wall>& f);

    bool destroyEnemies = false;
    bool destroyParticles = false;
    bool destroyEnemyBullets = false;
    bool destroyPlayerBullets = false;
    bool removeHoldWave = false;

    void onTriggerEnter(GameObject& other) override;
};

}  // namespace sky
