// The browser's frame loop: the page's animation frames drive the game, the page
// going out of sight is the app going to the background, and the records reach
// IndexedDB at once when that happens.
#include "platform/sdl/frame_loop.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>

#include "platform/web/records_sync.h"

namespace sky::sdl {
namespace {

FrameLoop g_loop;
bool g_running = false;
bool g_firstShown = false;
std::string g_state;

void pushAppEvent(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    SDL_PushEvent(&e);
}

// A tab that goes out of sight (another tab, the phone's home screen, a locked
// screen) may never be seen again: the game hears what a phone app hears, and
// the records are written now rather than within the second.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* v, void*) {
    if (v->hidden) {
        pushAppEvent(SDL_APP_WILLENTERBACKGROUND);
        pushAppEvent(SDL_APP_DIDENTERBACKGROUND);
        web::flushRecordsNow();
    } else {
        pushAppEvent(SDL_APP_WILLENTERFOREGROUND);
        pushAppEvent(SDL_APP_DIDENTERFOREGROUND);
    }
    return EM_FALSE;
}

void oneFrame() {
    if (!g_running) return;
    FramePace pace = g_loop.frame();
    if (!g_firstShown) {
        g_firstShown = true;
        // The page hides its progress bar and notes the time of the first frame.
        EM_ASM({ if (Module.onFirstFrame) Module.onFirstFrame(); });
    }
    web::saveRecordsIfDue();
    if (pace.more) return;
    g_running = false;
    emscripten_cancel_main_loop();
    if (g_loop.end) g_loop.end();
    web::flushRecordsNow();
    EM_ASM({ if (Module.onGameEnded) Module.onGameEnded(); });
}

}  // namespace

void runFrames(FrameLoop loop) {
    g_loop = std::move(loop);
    g_running = true;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    // At the page's animation-frame rate, starting after this call returns (and
    // with it main(): the runtime stays, the loop owns the game).
    emscripten_set_main_loop(oneFrame, 0, 0);
}

}  // namespace sky::sdl

// The page's scripts (and the browser tests) read the running game's state here:
// what a dump holds, as one JSON object; "null" before the game runs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* sky_web_state() {
    using namespace sky::sdl;
    g_state = g_running && g_loop.state ? g_loop.state() : "null";
    return g_state.c_str();
}
