#pragma once
// The window's events as the game needs them: touches (the mouse is the first
// finger), the back key (Escape, or Android's back button), quitting, resizing.
#include <vector>

#include "platform/input/input.h"
#include "platform/render/view_math.h"
#include "platform/sdl/gl_window.h"

namespace sky::sdl {

struct WindowEvents {
    bool quit = false;
    bool backPressed = false;   // went down since the last poll
    bool resized = false;
    bool minimized = false;
    // The window lost focus, was minimised or the app went to the background
    // (home screen, hidden tab); and the way back.
    bool focusLost = false;
    bool focusGained = false;
};

// Call poll() once a frame, just before the frame reads its input. Touches go to
// the engine's input as they came; the input makes each frame's touches of them
// (and holds back what a finger does after going down in the same frame).
class EventPump {
public:
    // Handles every pending event. Touches go to `touches`, their positions mapped
    // into the play area `area` of the window's drawable.
    void poll(const GlWindow& window, render::PlayArea area, input::Input& touches, WindowEvents& out);

    // The finger id the mouse uses.
    static constexpr int kMouseFinger = -1;

private:
    // SDL's finger ids are large and device-made; the game gets small ones.
    int fingerId(int64_t sdlFinger, bool lifting);
    struct Mapped {
        int64_t sdl;
        int id;
    };
    std::vector<Mapped> fingers_;
};

// For tests: queues a finger event as a touch screen would send it. `x`, `y` are
// 0..1 across the window from its top left, as SDL gives them.
enum class FingerAction { Down, Motion, Up };
void pushFingerEvent(FingerAction action, int64_t finger, float x, float y);
// A left-button mouse event at window point (x, y), in window units from the top left.
void pushMouseEvent(FingerAction action, int x, int y);
void pushKeyEvent(bool escape);  // Escape (true) or another key (false)
void pushQuitEvent();

}  // namespace sky::sdl
