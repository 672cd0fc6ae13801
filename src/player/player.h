#pragma once
// The ship: lives, score, streak, invincibility and the death sequence.
// TODO: filled in with the ship; the game manager's revive already calls these.
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class Player : public ComponentOf<Player> {
public:
    static constexpr const char* kKind = "Player";
    static void fields(FieldList<Player>&) {}
    static inline Ref<Player> instance;

    void awake() override {
        if (!instance) instance = this;
    }
    bool Revived() const { return revived; }
    void Revived(bool r) { revived = r; }
    void enablePlayer() {}
    void invincibleTime(float seconds) { invincibleFor = seconds; }

    float invincibleFor = 0;

    bool revived = false;
};

}  // namespace sky
