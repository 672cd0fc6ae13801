// The desktop loop's frame schedule without vsync: 60 frames a second on
// average although every sleep wakes a little late, and no burst of frames
// after a stall.
#include <gtest/gtest.h>

#include "platform/sdl/frame_loop.h"

using sky::sdl::nextFrameDue;

namespace {

constexpr double kPeriod = 1.0 / 60;

TEST(FramePace, OversleepingIsMadeUpSoTheLoopKeepsSixtyFramesASecond) {
    // Each frame takes 10 ms and every sleep wakes 1.5 ms past its time: the
    // next frame is still due a period after the last was due, not after it ended.
    double due = 0, now = 0;
    int frames = 0;
    while (now < 10.0) {
        now += 0.010;  // the frame's work
        ++frames;
        due = nextFrameDue(due, now, kPeriod);
        if (due > now) now = due + 0.0015;  // the late wake-up
    }
    EXPECT_NEAR(frames, 600, 2);
}

TEST(FramePace, AFrameDueInTheFutureOrJustMissedKeepsTheSchedule) {
    struct Case { double due, now, want; };
    const Case cases[] = {
        {1.0, 1.005, 1.0 + kPeriod},          // on time: one period on
        {1.0, 1.0 + kPeriod * 1.5, 1.0 + kPeriod},  // late by less than a period: no sleep, schedule kept
        {1.0, 1.0 + kPeriod * 2.5, 1.0 + kPeriod * 2.5},  // over a period behind: start afresh
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(nextFrameDue(c.due, c.now, kPeriod), c.want) << c.now;
}

}  // namespace
