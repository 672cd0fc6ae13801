// Touches as the game reads them, from the window's mouse and finger events.
#include <gtest/gtest.h>

#include "platform/render/view_math.h"
#include "platform/sdl/events.h"
#include "platform/sdl/gl_window.h"
#include "platform/sdl/touch_tracker.h"

using namespace sky;
using namespace sky::sdl;

namespace {

std::vector<FrameTouch> frame(TouchTracker& t) {
    std::vector<FrameTouch> out;
    t.frame(out);
    return out;
}

TEST(TouchTracker, PhasesOfADrag) {
    TouchTracker t;
    EXPECT_TRUE(frame(t).empty());
    t.down(7, 10, 20);
    auto f = frame(t);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, TouchPhase::Began);
    EXPECT_EQ(f[0].x, 10);
    EXPECT_EQ(frame(t)[0].phase, TouchPhase::Stationary) << "held still";
    t.move(7, 15, 25);
    t.move(7, 30, 40);
    f = frame(t);
    EXPECT_EQ(f[0].phase, TouchPhase::Moved);
    EXPECT_EQ(f[0].y, 40) << "the latest position of the frame";
    t.move(7, 30, 40);
    EXPECT_EQ(frame(t)[0].phase, TouchPhase::Stationary) << "a move to the same place is no move";
    t.up(7, 31, 41);
    f = frame(t);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, TouchPhase::Ended);
    EXPECT_EQ(f[0].x, 31);
    EXPECT_TRUE(frame(t).empty()) << "an ended touch is reported once";
}

TEST(TouchTracker, AQuickTapBetweenTwoFramesStillBeginsAndEnds) {
    TouchTracker t;
    t.down(1, 5, 5);
    t.up(1, 5, 5);
    EXPECT_EQ(frame(t)[0].phase, TouchPhase::Began);
    auto f = frame(t);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(frame(t).empty());
}

TEST(TouchTracker, TheFirstFingerStaysFirstAndASecondIsCounted) {
    TouchTracker t;
    t.down(1, 0, 0);
    frame(t);
    t.down(2, 50, 50);
    auto f = frame(t);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].finger, 1);
    EXPECT_EQ(f[0].phase, TouchPhase::Stationary);
    EXPECT_EQ(f[1].finger, 2);
    EXPECT_EQ(f[1].phase, TouchPhase::Began);
    t.up(1, 0, 0);
    frame(t);
    f = frame(t);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].finger, 2) << "once the first finger is gone the second is first";
}

TEST(TouchTracker, LosingTheWindowCancelsHeldFingers) {
    TouchTracker t;
    t.down(-1, 1, 1);
    frame(t);
    t.cancelAll();
    EXPECT_EQ(frame(t)[0].phase, TouchPhase::Canceled);
    EXPECT_EQ(t.fingersDown(), 0u);
    EXPECT_TRUE(frame(t).empty());
}

TEST(EventPump, FingersAndTheBackKeyFromTheWindow) {
    useOffscreenSoftwareGl();
    std::string error;
    auto w = GlWindow::open({.vsync = false, .hidden = true}, error);
    ASSERT_NE(w, nullptr) << error;
    int dw = 0, dh = 0;
    w->drawableSize(dw, dh);
    render::PlayArea area = render::fitPortrait(dw, dh);
    EventPump pump;
    TouchTracker touches;
    WindowEvents we;
    pump.poll(*w, area, touches, we);  // whatever the window sent on opening

    // A finger at a quarter from the top, in the middle: play-area pixels count
    // from the bottom.
    pushFingerEvent(FingerAction::Down, 987654321012, 0.5f, 0.25f);
    pushKeyEvent(false);
    we = {};
    pump.poll(*w, area, touches, we);
    EXPECT_FALSE(we.backPressed) << "only Escape and Android's back are the back key";
    auto f = frame(touches);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, TouchPhase::Began);
    EXPECT_EQ(f[0].finger, 1) << "the device's finger id becomes a small one";
    EXPECT_NEAR(f[0].x, 0.5f * float(dw) - float(area.x), 1);
    EXPECT_NEAR(f[0].y, 0.75f * float(dh) - float(area.y), 1);

    pushFingerEvent(FingerAction::Motion, 987654321012, 0.5f, 0.5f);
    pushKeyEvent(true);
    pump.poll(*w, area, touches, we);
    EXPECT_TRUE(we.backPressed);
    f = frame(touches);
    EXPECT_EQ(f[0].phase, TouchPhase::Moved);
    EXPECT_NEAR(f[0].y, 0.5f * float(dh) - float(area.y), 1);

    pushFingerEvent(FingerAction::Up, 987654321012, 0.5f, 0.5f);
    pushQuitEvent();
    pump.poll(*w, area, touches, we);
    EXPECT_TRUE(we.quit);
    EXPECT_EQ(frame(touches)[0].phase, TouchPhase::Ended);

    // The mouse is a finger of its own: press, drag, release. A press and a flick
    // between two frames begin where the press was: the game measures the drag
    // from there, and the flick comes as a move in the next frame.
    pushMouseEvent(FingerAction::Down, 100, 900);
    pushMouseEvent(FingerAction::Motion, 110, 890);
    pushMouseEvent(FingerAction::Motion, 120, 880);
    pump.poll(*w, area, touches, we);
    f = frame(touches);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].finger, EventPump::kMouseFinger);
    EXPECT_EQ(f[0].phase, TouchPhase::Began);
    EXPECT_NEAR(f[0].x, 100 - area.x, 1) << "where the press was";
    EXPECT_NEAR(f[0].y, float(dh - 900 - area.y), 1);
    pump.poll(*w, area, touches, we);
    f = frame(touches);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, TouchPhase::Moved);
    EXPECT_NEAR(f[0].x, 120 - area.x, 1) << "the latest place of the flick";
    EXPECT_NEAR(f[0].y, float(dh - 880 - area.y), 1);
    pushMouseEvent(FingerAction::Motion, 130, 870);
    pump.poll(*w, area, touches, we);
    EXPECT_EQ(frame(touches)[0].phase, TouchPhase::Moved) << "once begun, moves are not held back";
    pushMouseEvent(FingerAction::Up, 130, 870);
    pump.poll(*w, area, touches, we);
    EXPECT_EQ(frame(touches)[0].phase, TouchPhase::Ended);
    frame(touches);

    // A press, a flick and the release all between two frames: began at the
    // press, then moved and ended in the next; a plain tap still ends a frame later.
    pushMouseEvent(FingerAction::Down, 200, 500);
    pushMouseEvent(FingerAction::Motion, 260, 500);
    pushMouseEvent(FingerAction::Up, 260, 500);
    pump.poll(*w, area, touches, we);
    f = frame(touches);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, TouchPhase::Began);
    EXPECT_NEAR(f[0].x, 200 - area.x, 1);
    pump.poll(*w, area, touches, we);
    f = frame(touches);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].phase, TouchPhase::Ended);
    EXPECT_NEAR(f[0].x, 260 - area.x, 1) << "the flick still counts";
    EXPECT_TRUE(frame(touches).empty());
    pushMouseEvent(FingerAction::Down, 50, 50);
    pushMouseEvent(FingerAction::Up, 50, 50);
    pump.poll(*w, area, touches, we);
    EXPECT_EQ(frame(touches)[0].phase, TouchPhase::Began);
    pump.poll(*w, area, touches, we);
    EXPECT_EQ(frame(touches)[0].phase, TouchPhase::Ended);
    frame(touches);

    // A second drag gets the small id again.
    pushFingerEvent(FingerAction::Down, 42, 0.1f, 0.1f);
    pump.poll(*w, area, touches, we);
    f = frame(touches);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].finger, 1);
}

}  // namespace
