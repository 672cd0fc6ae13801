#pragma once
// Touches and the back key, as the game reads them in a frame.
//
// The platform side feeds events as they arrive; the engine's input step (the
// readInput hook, step 3 of the frame) turns what was fed since the last frame into
// this frame's state, so every component sees the same touches for the whole frame.
//
// Feeding (the headless script's touch commands, the window backend's mouse,
// finger and key events, passed on raw as they come):
//   input::Input& in = input::Input::of(engine);
//   in.feedTouch(finger, TouchPhase::Began, x, y);   // a finger goes down
//   in.feedTouch(finger, TouchPhase::Moved, x, y);   // it moves
//   in.feedTouch(finger, TouchPhase::Ended, x, y);   // it lifts (Cancelled: the OS took it)
//   in.feedBack();                                   // the back key went down
// Positions are screen pixels of the play area: origin at the bottom left, y up,
// Engine::screen() gives the size. `finger` is any id the platform keeps stable
// while the finger is down.
//
// What a frame sees:
// - a finger reported Began or Moved in one frame is Stationary in the following
//   frames until the next event for it;
// - an Ended or Cancelled finger is still counted in the frame of its end, and is
//   gone from the next one;
// - a finger that goes down and up between two frames is reported Began in one
//   frame and Ended in the next, so a short tap is never lost;
// - whatever a finger does after going down in the same frame (moving, lifting)
//   waits for the next frame, so the touch begins where the finger went down: the
//   game measures a drag from there. This is the only place that rule lives; the
//   backends pass their events on as they come;
// - touches keep the order in which their fingers went down: touch(0) is the
//   finger that has been down longest;
// - a finger that is down (or going down) when a scene loads belongs to the
//   scene it was put down in: the new scene never sees it, not even its lift,
//   so the tap that leaves the menu neither moves the ship nor starts the waves.
//
// Each engine has its own input, made the first time it is asked for.
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky::input {

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Cancelled };

const char* phaseName(TouchPhase p);

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    float x = 0, y = 0;  // screen pixels, origin bottom left, y up
};

// A rectangle in screen pixels, origin bottom left.
struct ScreenRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

class Input final : public EngineSystem {
public:
    static constexpr ServiceSlot kSlot = ServiceSlot::Input;
    // The engine's input; the first call makes it part of the engine's frame.
    static Input& of(Engine& e);
    explicit Input(Engine& e) : engine_(e) {}

    // --- feeding, from the platform side ---
    void feedTouch(int fingerId, TouchPhase phase, float x, float y);
    // Ends the finger at its last position.
    void feedTouchEnd(int fingerId, TouchPhase phase = TouchPhase::Ended);
    void feedBack();
    // Every finger down, or going down, is cancelled (the window lost the focus).
    void cancelAll();
    // Every finger down, or fed as going down, is hidden from the game until it
    // has lifted (the engine's input does this when a scene loads).
    void holdBackFingersDown();
    // Drops every finger and pending event.
    void reset();

    // --- the player's attention ---
    // The window lost focus, was minimised or the app went to the background; and
    // the way back. While the app is away its sound device stops, and the records
    // are flushed at once, since a phone may end an app in the background without
    // a word. What a game does about it is the game's: it reads focusLosses() and
    // pauses itself. The trace shows {"ev":"focus","state":"lost"} and "gained".
    void focusLost();
    void focusGained();
    bool focused() const { return focused_; }
    uint64_t focusLosses() const { return focusLosses_; }

    // --- what the game reads in this frame ---
    int touchCount() const { return int(game_.size()); }
    // index 0 .. touchCount() - 1
    const Touch& touch(int index) const { return game_.at(size_t(index)); }
    bool backKeyDown() const { return back_ && !overlay_; }

    // --- a full-screen overlay (an advertisement) ---
    // While an overlay holds the input, touches and the back key reach only it: the
    // game sees none. A finger that was down while it held stays the overlay's
    // until it lifts, so the game never sees half a gesture.
    void setOverlayHold(bool holds);
    bool overlayHolds() const { return overlay_; }
    // This frame's touches and back key, for the overlay while it holds.
    const std::vector<Touch>& overlayTouches() const { return overlay_ ? touches_ : none_; }
    bool overlayBack() const { return back_ && overlay_; }

    // The main camera's screen point (x, y in pixels) at `depth` in front of it, in
    // world units. Without a main camera the point comes back unchanged.
    Vec3 screenToWorldPoint(Vec3 screenPoint) const;

    // --- the UI hit test (the UI layer's, ui_layer.h) ---
    // Whether a UI element that catches touches lies under the screen point.
    bool uiHit(float x, float y) const;

    // EngineSystem
    void readInput(Engine& e) override;
    void sceneUnloaded(Engine& e) override;

private:
    struct Fed {
        int finger;
        TouchPhase phase;
        float x, y;
        bool keepPosition;
    };
    Touch* find(int finger);
    std::vector<int> fingersDown() const;  // once what was fed so far is read
    void sortOut();  // which of this frame's touches the game sees

    Engine& engine_;
    std::vector<Touch> touches_;  // this frame's, every finger
    std::vector<Touch> game_;     // this frame's, those the game sees
    std::vector<int> overlayFingers_;
    std::vector<int> heldBack_;  // down when the scene loaded
    const std::vector<Touch> none_;
    bool overlay_ = false;
    std::vector<Fed> fed_;        // since the last input step
    bool back_ = false;
    bool backFed_ = false;
    bool focused_ = true;
    uint64_t focusLosses_ = 0;
};

}  // namespace sky::input
