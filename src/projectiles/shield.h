#pragma once
// The ship's shield bubble: while it is up it absorbs enemy bullets and rams enemies
// for heavy damage, and one second after its first contact it switches the shield
// off. Showing and hiding the bubble (and with it its trigger volume) is the ship's
// animation's business; the bubble only ends the shield through the ship.
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class Shield : public ComponentOf<Shield> {
public:
    static constexpr const char* kKind = "Shield";
    static void define(Kind<Shield>&) {}

    // Damage a ram does to an enemy, through the enemy's own shield-then-lives rules.
    static constexpr float kRamDamage = 10;

    void onTriggerEnter(GameObject& other) override;

private:
    Routine disableShield();
};

}  // namespace sky
