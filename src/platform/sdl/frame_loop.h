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

// When the next frame is due, in seconds on the loop's clock, after a frame that
// was due at `due` and has ended at `now`: one period after `due`, so that a
// sleep that ran long is made up by the next one and the pace holds at one frame
// a period on average; a loop that has fallen more than a period behind starts
// afresh from `now` rather than rushing frames to catch up.
inline double nextFrameDue(double due, double now, double period) {
    const double next = due + period;
    return next < now - period ? now : next;
}

// Runs `loop.frame` until it says the run is over, then `loop.end`. Returns after
// `end` on a desktop; in a browser it returns at once and the page's frames run
// the loop later, so the loop's functions must own what they use.
void runFrames(FrameLoop loop);

}  // namespace sky::sdl
