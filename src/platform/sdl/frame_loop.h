#pragma once
// Who drives the window's frames. On a desktop the game's own loop does, keeping
// to the display's pace; in a browser the page's animation frames do, after the
// call that starts them has returned.
#include <functional>
#include <string>

namespace sky::sdl {

struct FramePace {
    bool more = true;   // false: the run is over
    bool idle = false;  // nobody sees the window (minimised): the loop may rest longer
};

struct FrameLoop {
    std::function<FramePace()> frame;  // one frame: input, logic, drawing, showing
    std::function<void()> end;         // after the last frame
    // The running game's state as one JSON object, for whoever watches it from
    // outside (a page's script, a debugger); may be empty.
    std::function<std::string()> state;
};

// Runs `loop.frame` until it says the run is over, then `loop.end`. Returns after
// `end` on a desktop; in a browser it returns at once and the page's frames run
// the loop later, so the loop's functions must own what they use.
void runFrames(FrameLoop loop);

}  // namespace sky::sdl
