#pragma once
// The ship's weapon: fires volleys of player bullets while the touch input asks
// and the cooldown allows, holds what the power-ups upgrade, and keeps the kill
// streak by remembering which enemy was damaged last.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/fields.h"
#include "platform/render/frame.h"

namespace sky {

class PlayerAttack : public ComponentOf<PlayerAttack> {
public:
    static constexpr const char* kKind = "PlayerAttack";
    static void define(Kind<PlayerAttack>& f);

    Template bullet;
    Template bullet_small;             // after "TINY & FAST"
    Template bullet_big;               // after "BIG & SLOW"
    float shotSpeed = 0.5f;            // seconds between volleys
    float shotSpeedTimer = 0;          // seconds until the next volley may fire
    static constexpr float shotSpeedMin = 0.1f;
    float damage = 1;                  // damage budget of one volley
    static constexpr float damageMax = 4;  // bounds only the Damage setter
    bool piercing = false;
    int multishot = 1;                 // bullets per volley
    std::vector<render::Material> bulletMaterials;  // one colour per damage level
    float damageUpgradeAmount = 0.5f;
    float shotSpeedUpgradeAmount = 0.1f;
    int dmgIndex = 0;
    Template bullet_current;
    bool smallBullets = false;
    bool bigBullets = false;
    Vec3 smallBulletOffset;
    // The enemy whose lives the player reduced most recently: any component of
    // that enemy's object, compared by identity. Empty once that object is gone.
    Ref<Component> lastDamagedEnemy;

    bool SmallBullets() const { return smallBullets; }
    bool BigBullets() const { return bigBullets; }
    Component* LastDamagedEnemy() const { return lastDamagedEnemy.get(); }
    void LastDamagedEnemy(Component* e) { lastDamagedEnemy = e; }
    float ShotSpeed() const { return shotSpeed; }
    void ShotSpeed(float v) { shotSpeed = v > shotSpeedMin ? v : shotSpeedMin; }
    float Damage() const { return damage; }
    void Damage(float v) { damage = v < damageMax ? v : damageMax; }
    bool Piercing() const { return piercing; }
    void Piercing(bool v) { piercing = v; }
    int Multishot() const { return multishot; }
    void Multishot(int v) { multishot = v; }

    void start() override;
    void update() override;  // the cooldown

    void shoot();
    void upgradeDamage();
    void upgradeShotSpeed();
    void setSmallBullets();
    void setBigBullets();

    // The enemy `e` lost lives (its health-changed event).
    void updateLastDamagedEnemy(Component* e);
    // The enemy `e` died (its death event).
    void checkStreak(Component* e);
};

}  // namespace sky
