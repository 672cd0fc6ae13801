#include "platform/input/input.h"

#include <algorithm>

#include "platform/audio/output.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_layer.h"

namespace sky::input {

const char* phaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Stationary: return "stationary";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancelled";
    }
    return "?";
}

Input& Input::of(Engine& e) {
    if (Input* in = e.find<Input>()) return *in;
    return e.install(std::make_unique<Input>(e));
}

void Input::reset() {
    touches_.clear();
    game_.clear();
    overlayFingers_.clear();
    heldBack_.clear();
    overlay_ = false;
    fed_.clear();
    back_ = backFed_ = false;
}

void Input::feedTouch(int fingerId, TouchPhase phase, float x, float y) {
    fed_.push_back({fingerId, phase, x, y, false});
}

void Input::feedTouchEnd(int fingerId, TouchPhase phase) { fed_.push_back({fingerId, phase, 0, 0, true}); }

void Input::feedBack() { backFed_ = true; }

std::vector<int> Input::fingersDown() const {
    std::vector<int> down;
    for (const Touch& t : touches_)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) down.push_back(t.fingerId);
    for (const Fed& f : fed_) {
        if (f.phase == TouchPhase::Began && std::find(down.begin(), down.end(), f.finger) == down.end())
            down.push_back(f.finger);
        if (f.phase == TouchPhase::Ended || f.phase == TouchPhase::Cancelled) std::erase(down, f.finger);
    }
    return down;
}

void Input::cancelAll() {
    for (int f : fingersDown()) feedTouchEnd(f, TouchPhase::Cancelled);
}

void Input::holdBackFingersDown() {
    // Every finger down now, and every one fed as going down since the last input
    // step, even if it lifts again before that is read: it was put down while the
    // old scene was on the screen.
    auto hold = [&](int f) {
        if (std::find(heldBack_.begin(), heldBack_.end(), f) == heldBack_.end()) heldBack_.push_back(f);
    };
    for (const Touch& t : touches_)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) hold(t.fingerId);
    for (const Fed& f : fed_)
        if (f.phase == TouchPhase::Began) hold(f.finger);
    sortOut();
}

Touch* Input::find(int finger) {
    for (auto& t : touches_)
        if (t.fingerId == finger) return &t;
    return nullptr;
}

void Input::readInput(Engine&) {
    // What ended last frame is gone; what began or moved is now held still.
    std::erase_if(touches_, [&](const Touch& t) {
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled) return false;
        // A finger held back, or the overlay's, is free again once it has lifted:
        // the same id going down anew is a new touch.
        std::erase(heldBack_, t.fingerId);
        std::erase(overlayFingers_, t.fingerId);
        return true;
    });
    for (auto& t : touches_) t.phase = TouchPhase::Stationary;

    std::vector<int> beganNow;
    std::vector<Fed> later;
    for (const Fed& f : fed_) {
        Touch* t = find(f.finger);
        bool ends = f.phase == TouchPhase::Ended || f.phase == TouchPhase::Cancelled;
        bool justBegan = std::find(beganNow.begin(), beganNow.end(), f.finger) != beganNow.end();
        // Whatever comes for a finger after its end this frame waits for the next;
        // so does a move of a finger that went down this frame: the touch begins
        // where the finger went down, since a drag is measured from there.
        bool endedNow = t && (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled);
        bool movesNow = f.phase == TouchPhase::Moved;
        if (endedNow || ((ends || movesNow) && justBegan)) {
            later.push_back(f);
            continue;
        }
        if (f.phase == TouchPhase::Began) {
            if (t) {
                // A second "down" for a finger already down: take it as a move.
                if (!justBegan) t->phase = TouchPhase::Moved;
            } else {
                touches_.push_back({f.finger, TouchPhase::Began, f.x, f.y});
                beganNow.push_back(f.finger);
                continue;
            }
        } else if (!t) {
            continue;  // a move or an end of a finger that is not down
        } else if (f.phase == TouchPhase::Moved) {
            if (!justBegan) t->phase = TouchPhase::Moved;
        } else if (ends) {
            t->phase = f.phase;
        }
        if (!f.keepPosition && f.phase != TouchPhase::Stationary) {
            t->x = f.x;
            t->y = f.y;
        }
    }
    fed_ = std::move(later);
    back_ = backFed_;
    backFed_ = false;
    sortOut();
    // Buttons see this frame's touches before any component does.
    UiLayer::of(engine_).touchesRead();
}

void Input::setOverlayHold(bool holds) {
    // A back key of this frame went to the overlay, even if it lets go now.
    if (overlay_ && !holds) back_ = false;
    overlay_ = holds;
    sortOut();
}

void Input::sortOut() {
    std::erase_if(overlayFingers_, [&](int f) { return find(f) == nullptr; });
    if (overlay_)
        for (const Touch& t : touches_)
            if (std::find(overlayFingers_.begin(), overlayFingers_.end(), t.fingerId) == overlayFingers_.end())
                overlayFingers_.push_back(t.fingerId);
    game_.clear();
    auto has = [](const std::vector<int>& v, int f) { return std::find(v.begin(), v.end(), f) != v.end(); };
    for (const Touch& t : touches_)
        if (!has(overlayFingers_, t.fingerId) && !has(heldBack_, t.fingerId)) game_.push_back(t);
}

void Input::sceneUnloaded(Engine&) {
    // The fingers down now belong to the scene that is going.
    holdBackFingersDown();
}

Vec3 Input::screenToWorldPoint(Vec3 p) const {
    Camera* cam = Camera::main(engine_);
    return cam ? cam->screenToWorldPoint(p) : p;
}

void Input::focusLost() {
    if (!focused_) return;
    focused_ = false;
    ++focusLosses_;
    engine_.trace().line("focus").str("state", "lost");
    audio::output(engine_).pauseDevice(true);
    engine_.prefs().flush();
}

void Input::focusGained() {
    if (focused_) return;
    focused_ = true;
    engine_.trace().line("focus").str("state", "gained");
    audio::output(engine_).pauseDevice(false);
}

bool Input::uiHit(float x, float y) const { return UiLayer::of(engine_).hitAt(x, y) != nullptr; }

}  // namespace sky::input
