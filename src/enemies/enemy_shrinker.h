#pragma once
// A tumbling cube with no lives to lose: every hit, however strong, makes the size
// it shrinks towards smaller, the visible cube follows at its own pace, and it dies
// once it has shrunk to unit size. It keeps shrinking, and can die, while the game
// is paused. Unlike the shooters it runs the enemy's own start hook, so its hits
// and its death count for the streak.
#include "enemies/enemy.h"

namespace sky {

class EnemyShrinker : public Derived<EnemyShrinker, Enemy> {
public:
    static constexpr const char* kKind = "EnemyShrinker";
    static void define(Kind<EnemyShrinker>& k) {
        k.field("shrinkMultiplier", &EnemyShrinker::shrinkMultiplier)
            .field("maxTorque", &EnemyShrinker::maxTorque)
            .field("shrinkSpeed", &EnemyShrinker::shrinkSpeed);
    }

    float shrinkMultiplier = 0.9f;  // applied to the target size at each hit
    float maxTorque = 20;           // bound of the spin it is given at start, per axis
    float shrinkSpeed = 5;          // scale units per second towards the target
    float scale = 0;                // the target size

    void start() override;
    void fixedUpdate() override;
    void loseLife(float amount) override;

private:
    bool dead_ = false;  // its death has run; its removal is pending
};

}  // namespace sky
