#pragma once
// The ship's core: lives, score and kill streak, the shield and invincibility flags,
// whether this game has had its revive, and the death sequence that ends in the
// revive offer or the death screen. One ship per game scene, reached through
// `instance`.
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class PlayerAttack;
class Buffs;

class Player : public ComponentOf<Player> {
public:
    static constexpr const char* kKind = "Player";
    static void define(Kind<Player>& f);

    // The ship of the running game scene; empty once it went with its scene.
    static inline Ref<Player> instance;

    // Scene-set.
    float maxX = 6;        // the ship stays within x in [-maxX, maxX]
    float maxY = 3;        // and y in [-maxY, maxY]
    float defaultY = -3;   // height of the ship at the start of a game
    int livesAtStart = 3;
    ObjRef shield;         // the shield bubble

    int lives = 0;         // livesAtStart from the start hook; 0 or less once destroyed
    int score = 0;
    int streak = 0;        // changed by the weapon
    Ref<PlayerAttack> attack;
    Ref<sky::Buffs> buffs;
    Ref<Animator> animator;
    bool shieldActive = false;
    bool revived = false;
    bool invincible = false;

    float MaxX() const { return maxX; }
    float MaxY() const { return maxY; }
    int Score() const { return score; }
    void Score(int s);  // also shows it on the HUD
    int Streak() const { return streak; }
    void Streak(int s) { streak = s; }
    PlayerAttack* Attack() const { return attack.get(); }
    sky::Buffs* Buffs() const { return buffs.get(); }
    bool ShieldActive() const { return shieldActive; }
    bool Revived() const { return revived; }
    void Revived(bool r) { revived = r; }
    bool Invincible() const { return invincible; }

    void awake() override;
    void start() override;
    void onCollisionEnter(GameObject& other) override;

    void loseLife();
    // `s` is the reward of the enemy that died; `enemy` is one of its components,
    // still alive, whose position shows the floating reward text.
    void addScore(int s, const Component& enemy);
    void disablePlayer();
    void enablePlayer();
    void setShieldActive(bool active);
    void invincibleTime(float time);

private:
    Routine showDeathScreen();
    Routine setInvincible(float duration);
};

}  // namespace sky
