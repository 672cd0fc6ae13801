#pragma once
// skyshaft with a window: the real renderer, touch and mouse, keys and sound.
#include "app/options.h"

namespace sky::app {

// Opens the window and runs the game at real pace until it quits, the window is
// closed, or the script or --until ends it. Without a display it says so in one
// line, pointing to --headless, and returns non-zero.
int runWindowed(const Options& o);

// --bench-render: draws the heaviest scene the game makes, over and over, and
// prints the frame times.
int runBenchRender(const Options& o);

}  // namespace sky::app
