#pragma once
// The power-ups that gold enemies drop.
// TODO: the draws and their fallbacks come with the power-ups; gold enemies
// already call getRandomBuff.
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class Buffs : public ComponentOf<Buffs> {
public:
    static constexpr const char* kKind = "Buffs";
    static void define(Kind<Buffs>&) {}

    void getRandomBuff() {}
    void shotSpeedUp() {}
    void damageUp() {}
    void piercingShots() {}
    void multishot() {}
    void shield() {}
    void smallBullets() {}
    void bigBullets() {}
};

}  // namespace sky
