#include "platform/sdl/frame_loop.h"

#include <chrono>
#include <thread>

namespace sky::sdl {

void runFrames(FrameLoop loop) {
    using Clock = std::chrono::steady_clock;
    // Without vsync (no compositor, offscreen) the loop still keeps to about 60
    // frames a second, and rests more while nobody sees the window.
    constexpr double kMinFrameSeconds = 1.0 / 60, kIdleFrameSeconds = 0.05;
    for (;;) {
        auto start = Clock::now();
        FramePace pace = loop.frame();
        if (!pace.more) break;
        double spent = std::chrono::duration<double>(Clock::now() - start).count();
        double floor = pace.idle ? kIdleFrameSeconds : kMinFrameSeconds;
        if (spent < floor) std::this_thread::sleep_for(std::chrono::duration<double>(floor - spent));
    }
    if (loop.end) loop.end();
}

}  // namespace sky::sdl
