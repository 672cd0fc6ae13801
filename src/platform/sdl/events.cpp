/*
 * Empties SDL's event queue in one poll, turning mouse and finger events into touches in play-area
 * pixels and the rest into flags in WindowEvents. poll measures the window first, so that a
 * Mapping can convert positions, then feeds touches in queue order. The finger table outlives a
 * poll, which keeps a held finger's id the same from frame to frame. Apart from the focus pair and
 * minimized, flags are set here but not reset, so clearing them is up to the caller. The push
 * functions queue made-up events that a later poll handles like real ones.
 */
#include "platform/sdl/events.h"

#include <SDL.h>

#include <algorithm>

namespace sky::sdl {
namespace {

struct Mapping {
    float scaleX, scaleY;  // window coordinates to drawable pixels
    int drawH;
    render::PlayArea area;
    // Window point (top-left origin, window units) to play-area pixels, y up.
    void toPlay(float wx, float wy, float& x, float& y) const {
        // Scaling comes first because the area is in drawable pixels. With scale 2, drawH 1600 and
        // area.y 80, wy 100 gives dy 200 and y = 1600 - 200 - 80 = 1320. Nothing is clamped: a
        // point left of or below the area comes out negative.
        float dx = wx * scaleX, dy = wy * scaleY;
        x = dx - float(area.x);
        y = (float(drawH) - dy) - float(area.y);
    }
};

}  // namespace

// A lifted finger leaves the table but its id is still returned, so Ended carries the same id as
// Began. If fingers 1 and 2 are down and 1 lifts, the next new finger gets 1 while the other keeps
// 2.
int EventPump::fingerId(int64_t sdlFinger, bool lifting) {
    for (size_t i = 0; i < fingers_.size(); ++i) {
        if (fingers_[i].sdl != sdlFinger) continue;
        int id = fingers_[i].id;
        if (lifting) fingers_.erase(fingers_.begin() + long(i));
        return id;
    }
    // The smallest id not in use, so ids stay small and are reused.
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const Mapped& m) { return m.id == id; })) ++id;
    // A lift of an unknown finger, as after a focus loss cleared the table, is not stored: no
    // later lift would remove it.
    if (!lifting) fingers_.push_back({sdlFinger, id});
    return id;
}

void EventPump::poll(const GlWindow& window, render::PlayArea area, input::Input& touches, WindowEvents& out) {
    using input::TouchPhase;
    auto* w = static_cast<SDL_Window*>(window.handle());
    int winW = 1, winH = 1, drawW = 1, drawH = 1;
    SDL_GetWindowSize(w, &winW, &winH);
    SDL_GL_GetDrawableSize(w, &drawW, &drawH);
    // The max keeps a window size of zero from dividing by zero.
    Mapping m{float(drawW) / float(std::max(1, winW)), float(drawH) / float(std::max(1, winH)), drawH, area};
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        float x = 0, y = 0;
        switch (e.type) {
            case SDL_QUIT: out.quit = true; break;
            case SDL_APP_WILLENTERBACKGROUND:
            // Lost and gained clear each other, so when both arrive in one poll the later one
            // stands.
            case SDL_APP_DIDENTERBACKGROUND: out.focusLost = true, out.focusGained = false; break;
            case SDL_APP_DIDENTERFOREGROUND: out.focusGained = true, out.focusLost = false; break;
            case SDL_KEYDOWN:
                // Repeats are skipped, so holding the key counts as one press.
                if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                    out.backPressed = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                    out.resized = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    out.focusLost = true, out.focusGained = false;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED)
                    out.focusGained = true, out.focusLost = false;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    // The game goes on running; a held mouse button may never come up.
                    touches.cancelAll();
                    fingers_.clear();
                }
                break;
            // The mouse is the first finger. Presses that a touch screen emulates
            // as mouse events are skipped: the finger events carry them.
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                m.toPlay(float(e.button.x), float(e.button.y), x, y);
                touches.feedTouch(kMouseFinger, TouchPhase::Began, x, y);
                break;
            case SDL_MOUSEMOTION:
                // Motion without the left button held is hovering, not a touch.
                if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) break;
                m.toPlay(float(e.motion.x), float(e.motion.y), x, y);
                touches.feedTouch(kMouseFinger, TouchPhase::Moved, x, y);
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
                m.toPlay(float(e.button.x), float(e.button.y), x, y);
                touches.feedTouch(kMouseFinger, TouchPhase::Ended, x, y);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse, handled above
                // SDL gives finger positions as 0..1, so they are first brought to window units,
                // which toPlay expects.
                m.toPlay(e.tfinger.x * float(winW), e.tfinger.y * float(winH), x, y);
                int id = fingerId(int64_t(e.tfinger.fingerId), e.type == SDL_FINGERUP);
                touches.feedTouch(id,
                                  e.type == SDL_FINGERDOWN     ? TouchPhase::Began
                                  : e.type == SDL_FINGERMOTION ? TouchPhase::Moved
                                                               : TouchPhase::Ended,
                                  x, y);
                break;
            }
            default: break;
        }
    }
    // Read from the window's present state rather than its events; a hidden window does not count
    // as minimized.
    out.minimized = (SDL_GetWindowFlags(w) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) == SDL_WINDOW_MINIMIZED;
}

void pushFingerEvent(FingerAction action, int64_t finger, float x, float y) {
    SDL_Event e{};
    e.type = action == FingerAction::Down ? SDL_FINGERDOWN : action == FingerAction::Motion ? SDL_FINGERMOTION : SDL_FINGERUP;
    // Any id but SDL_MOUSE_TOUCHID will do; poll skips that one.
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = 1;
    SDL_PushEvent(&e);
}

void pushMouseEvent(FingerAction action, int x, int y) {
    SDL_Event e{};
    if (action == FingerAction::Motion) {
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        // poll ignores motion without this bit.
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.type = action == FingerAction::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

void pushKeyEvent(bool escape) {
    // Zeroing leaves repeat at 0, so poll takes this as a fresh press.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = escape ? SDLK_ESCAPE : SDLK_a;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
}

void pushQuitEvent() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

}  // namespace sky::sdl
