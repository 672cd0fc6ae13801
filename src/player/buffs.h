#pragma once
// The power-ups that gold enemies drop: one drawn at random per gold kill, each
// growing the weapon or switching on the shield, announced on the notification
// line and heard as the power-up sound. A power-up that can no longer improve
// anything turns into another one. Stateless: what it changes lives in the
// ship's weapon and in the ship.
#include <string>

#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class PlayerAttack;

class Buffs : public ComponentOf<Buffs> {
public:
    static constexpr const char* kKind = "Buffs";
    static void define(Kind<Buffs>&) {}

    // Draws one power-up, applies it and plays the power-up sound once.
    void getRandomBuff();
    // The power-up a draw r from [0, 1] gives, compared in single precision.
    void buffForDraw(float r);

    void shotSpeedUp();
    void damageUp();
    void piercingShots();
    void multishot();
    void shield();
    void smallBullets();
    void bigBullets();

private:
    static PlayerAttack* attack();
    static void announce(const std::string& text);
};

}  // namespace sky
