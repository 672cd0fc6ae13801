// Touches as the game reads them, from the window's mouse and finger events passed
// on to the engine's input.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/view_math.h"
#include "platform/sdl/events.h"
#include "platform/sdl/gl_window.h"

using namespace sky;
using namespace sky::sdl;

namespace {

// The engine's input, fed by the pump; each call runs one frame and returns its touches.
struct Touches {
    Engine e;
    input::Input& in = input::Input::of(e);
    std::vector<input::Touch> operator()() {
        e.frame(1.f / 60);
        std::vector<input::Touch> out;
        for (int i = 0; i < in.touchCount(); ++i) out.push_back(in.touch(i));
        return out;
    }
};

TEST(EventPump, FingersAndTheBackKeyFromTheWindow) {
    useOffscreenSoftwareGl();
    std::string error;
    auto w = GlWindow::open({.vsync = false, .hidden = true}, error);
    ASSERT_NE(w, nullptr) << error;
    int dw = 0, dh = 0;
    w->drawableSize(dw, dh);
    render::PlayArea area = render::fitPortrait(dw, dh);
    EventPump pump;
    Touches frame;
    input::Input& touches = frame.in;
    WindowEvents we;
    pump.poll(*w, area, touches, we);  // whatever the window sent on opening

    // A finger at a quarter from the top, in the middle: play-area pixels count
    // from the bottom.
    pushFingerEvent(FingerAction::Down, 987654321012, 0.5f, 0.25f);
    pushKeyEvent(false);
    we = {};
    pump.poll(*w, area, touches, we);
    EXPECT_FALSE(we.backPressed) << "only Escape and Android's back are the back key";
    auto f = frame();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, input::TouchPhase::Began);
    EXPECT_EQ(f[0].fingerId, 1) << "the device's finger id becomes a small one";
    EXPECT_NEAR(f[0].x, 0.5f * float(dw) - float(area.x), 1);
    EXPECT_NEAR(f[0].y, 0.75f * float(dh) - float(area.y), 1);

    pushFingerEvent(FingerAction::Motion, 987654321012, 0.5f, 0.5f);
    pushKeyEvent(true);
    pump.poll(*w, area, touches, we);
    EXPECT_TRUE(we.backPressed);
    f = frame();
    EXPECT_EQ(f[0].phase, input::TouchPhase::Moved);
    EXPECT_NEAR(f[0].y, 0.5f * float(dh) - float(area.y), 1);

    pushFingerEvent(FingerAction::Up, 987654321012, 0.5f, 0.5f);
    pushQuitEvent();
    pump.poll(*w, area, touches, we);
    EXPECT_TRUE(we.quit);
    EXPECT_EQ(frame()[0].phase, input::TouchPhase::Ended);

    // The mouse is a finger of its own: press, drag, release. A press and a flick
    // between two frames begin where the press was: the game measures the drag
    // from there, and the flick comes as a move in the next frame.
    pushMouseEvent(FingerAction::Down, 100, 900);
    pushMouseEvent(FingerAction::Motion, 110, 890);
    pushMouseEvent(FingerAction::Motion, 120, 880);
    pump.poll(*w, area, touches, we);
    f = frame();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].fingerId, EventPump::kMouseFinger);
    EXPECT_EQ(f[0].phase, input::TouchPhase::Began);
    EXPECT_NEAR(f[0].x, 100 - area.x, 1) << "where the press was";
    EXPECT_NEAR(f[0].y, float(dh - 900 - area.y), 1);
    pump.poll(*w, area, touches, we);
    f = frame();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, input::TouchPhase::Moved);
    EXPECT_NEAR(f[0].x, 120 - area.x, 1) << "the latest place of the flick";
    EXPECT_NEAR(f[0].y, float(dh - 880 - area.y), 1);
    pushMouseEvent(FingerAction::Motion, 130, 870);
    pump.poll(*w, area, touches, we);
    EXPECT_EQ(frame()[0].phase, input::TouchPhase::Moved) << "once begun, moves are not held back";
    pushMouseEvent(FingerAction::Up, 130, 870);
    pump.poll(*w, area, touches, we);
    EXPECT_EQ(frame()[0].phase, input::TouchPhase::Ended);
    frame();

    // A press, a flick and the release all between two frames: began at the
    // press, then moved and ended in the next; a plain tap still ends a frame later.
    pushMouseEvent(FingerAction::Down, 200, 500);
    pushMouseEvent(FingerAction::Motion, 260, 500);
    pushMouseEvent(FingerAction::Up, 260, 500);
    pump.poll(*w, area, touches, we);
    f = frame();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, input::TouchPhase::Began);
    EXPECT_NEAR(f[0].x, 200 - area.x, 1);
    pump.poll(*w, area, touches, we);
    f = frame();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, input::TouchPhase::Ended);
    EXPECT_NEAR(f[0].x, 260 - area.x, 1) << "the flick still counts";
    EXPECT_TRUE(frame().empty());
    pushMouseEvent(FingerAction::Down, 50, 50);
    pushMouseEvent(FingerAction::Up, 50, 50);
    pump.poll(*w, area, touches, we);
    EXPECT_EQ(frame()[0].phase, input::TouchPhase::Began);
    pump.poll(*w, area, touches, we);
    EXPECT_EQ(frame()[0].phase, input::TouchPhase::Ended);
    frame();

    // A second drag gets the small id again.
    pushFingerEvent(FingerAction::Down, 42, 0.1f, 0.1f);
    pump.poll(*w, area, touches, we);
    f = frame();
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].fingerId, 1);
}

}  // namespace
