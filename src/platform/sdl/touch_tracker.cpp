#include "platform/sdl/touch_tracker.h"

#include <algorithm>

namespace sky::sdl {

TouchTracker::Finger* TouchTracker::find(int id) {
    for (Finger& f : fingers_)
        if (f.id == id && !f.lifted) return &f;
    return nullptr;
}

void TouchTracker::down(int finger, float x, float y) {
    if (find(finger)) {  // a down we never saw go up: treat as a move
        move(finger, x, y);
        return;
    }
    fingers_.push_back({finger, x, y});
}

void TouchTracker::move(int finger, float x, float y) {
    Finger* f = find(finger);
    if (!f || (f->x == x && f->y == y)) return;
    f->x = x;
    f->y = y;
    f->moved = true;
}

void TouchTracker::up(int finger, float x, float y) {
    Finger* f = find(finger);
    if (!f) return;
    f->x = x;
    f->y = y;
    f->lifted = true;
}

void TouchTracker::cancelAll() {
    for (Finger& f : fingers_) {
        if (!f.lifted) {
            f.lifted = true;
            f.canceled = true;
        }
    }
}

size_t TouchTracker::fingersDown() const {
    return size_t(std::count_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return !f.lifted; }));
}

void TouchTracker::frame(std::vector<FrameTouch>& out) {
    out.clear();
    for (Finger& f : fingers_) {
        TouchPhase phase;
        if (!f.reported) phase = TouchPhase::Began;  // even if already lifted: the tap shows
        else if (f.lifted) phase = f.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
        else if (f.moved) phase = TouchPhase::Moved;
        else phase = TouchPhase::Stationary;
        out.push_back({f.id, phase, f.x, f.y});
    }
    // Ended and cancelled fingers have been reported: they go. A tap that only
    // began this frame stays one more frame to report its end.
    std::erase_if(fingers_, [](const Finger& f) { return f.reported && f.lifted; });
    for (Finger& f : fingers_) {
        f.reported = true;
        f.moved = false;
    }
}

}  // namespace sky::sdl
