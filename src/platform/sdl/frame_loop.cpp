#include "platform/sdl/frame_loop.h"

#include <chrono>
#include <thread>

namespace sky::sdl {

void runFrames(FrameLoop loop) {
    using Clock = std::chrono::steady_clock;
    // Without vsync (no compositor, offscreen) the loop still keeps to 60 frames
    // a second, and rests more while nobody sees the window. Frames are due on a
    // fixed schedule: sleeping for what is left of each frame alone would lose the
    // oversleep of every wake-up and settle below 60.
    constexpr double kMinFrameSeconds = 1.0 / 60, kIdleFrameSeconds = 0.05;
    const auto start = Clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    double due = 0;
    for (;;) {
        FramePace pace = loop.frame();
        if (!pace.more) break;
        due = nextFrameDue(due, seconds(), pace.idle ? kIdleFrameSeconds : kMinFrameSeconds);
        const double wait = due - seconds();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    if (loop.end) loop.end();
}

}  // namespace sky::sdl
