#pragma once
// The small bar that floats over an enemy on the screen-space UI and shows its
// lives, or, as a shield bar, its shield just above. Told its enemy once, it then
// follows it in every physics tick and listens to its events.
#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/ui/ui_layer.h"

namespace sky {

class Enemy;

class hpBar : public ComponentOf<hpBar> {
public:
    static constexpr const char* kKind = "hpBar";
    static void define(Kind<hpBar>& f);

    Ref<Enemy> target;
    Ref<UiImage> fill;
    bool trackShield = false;

    // World units above the enemy: the health bar at 1, the shield bar at 1.15.
    static constexpr float kHealthOffset = 1.f, kShieldOffset = 1.15f;

    void setTarget(Enemy* e, bool shield);
    void setColor(Color c);
    void setAmount(float amount);
    void updateHp();
    void fixedUpdate() override;
};

}  // namespace sky
