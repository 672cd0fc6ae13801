#pragma once
// Reads the touch screen for the ship: the first finger's world position for the
// movement, the start of each drag, firing while a finger is down on the play
// field, and the back key. Touches over a UI element are ignored; the first touch
// on the play field starts the waves.
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/fields.h"

namespace sky {

class PlayerAttack;

class PlayerInput : public ComponentOf<PlayerInput> {
public:
    static constexpr const char* kKind = "PlayerInput";
    static void define(Kind<PlayerInput>& k) { k.event("TouchStarted", &PlayerInput::TouchStarted); }

    // Depth in front of the main camera at which a finger is put into the world.
    static constexpr float kTouchDepth = 10;

    Event TouchStarted;         // a touch on the play field began
    Ref<PlayerAttack> attack;
    Vec3 touchStartPos;         // world position where the current drag began
    Vec3 touchPos;              // world position of the finger when last read
    bool gameStarted = false;   // the first touch on the play field has happened

    Vec3 TouchPos() const { return touchPos; }
    void TouchPos(Vec3 v) { touchPos = v; }
    Vec3 TouchStartPos() const { return touchStartPos; }
    void TouchStartPos(Vec3 v) { touchStartPos = v; }

    void awake() override;
    void start() override;
    void update() override;

    // True when a UI element lies under the first touch.
    bool checkUIraycast() const;
};

}  // namespace sky
