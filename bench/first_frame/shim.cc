// Loaded into a program with LD_PRELOAD to time its start: at the program's first
// SDL_GL_SwapWindow, once the frame is shown, it writes the monotonic clock (in
// nanoseconds, as text) to the file descriptor named by SKY_FIRST_FRAME_FD and
// ends the process at once, so that no teardown is counted. Any SDL2 program can
// be timed the same way, which makes the figures of different programs
// comparable.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

struct SDL_Window;

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (real) real(window);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (const char* fd = std::getenv("SKY_FIRST_FRAME_FD")) {
        char line[32];
        int n = std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        if (n > 0 && write(std::atoi(fd), line, size_t(n)) < 0) _exit(3);
    }
    _exit(0);
}
