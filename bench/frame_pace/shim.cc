// Loaded into a program with LD_PRELOAD to measure the pace of its frames: it
// notes the moment each SDL_GL_SwapWindow returns and, as the program ends,
// writes to the file descriptor named by SKY_FRAME_PACE_FD one line of text:
//   frames-a-second fewest-in-one-second late-frames frames
// counted after the first SKY_FRAME_PACE_SKIP seconds (3 unless set: the start's
// own work is not play). A late frame came more than 20 ms after the one before,
// so a 60 Hz display showed the frame before it twice. Any SDL2 program can be
// measured the same way.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

struct SDL_Window;

namespace {

// Never freed: the report at the program's end reads it after the program's
// own statics have gone.
std::vector<double>& shown() {
    static auto* times = [] {
        auto* t = new std::vector<double>;
        t->reserve(1 << 16);  // eighteen minutes at 60 frames a second before it grows
        return t;
    }();
    return *times;
}

double seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

__attribute__((destructor)) void report() {
    const char* fd = std::getenv("SKY_FRAME_PACE_FD");
    const std::vector<double>& t = shown();
    if (!fd || t.size() < 2) return;
    const double skip = std::getenv("SKY_FRAME_PACE_SKIP") ? std::atof(std::getenv("SKY_FRAME_PACE_SKIP")) : 3.0;
    size_t first = 1;
    while (first < t.size() && t[first] - t[0] < skip) ++first;
    if (first >= t.size()) return;
    const size_t frames = t.size() - first;
    long late = 0;
    for (size_t i = first; i < t.size(); ++i) late += t[i] - t[i - 1] > 0.020;
    // The fewest frames shown in any one second that lies wholly in the span.
    long fewest = -1;
    for (size_t i = first, j = first; i < t.size() && t[i] + 1.0 <= t.back(); ++i) {
        while (j < t.size() && t[j] <= t[i] + 1.0) ++j;
        const long inSecond = long(j - i - 1);
        if (fewest < 0 || inSecond < fewest) fewest = inSecond;
    }
    const double span = t.back() - t[first - 1];
    char line[96];
    const int n = std::snprintf(line, sizeof line, "%.3f %ld %ld %zu\n", double(frames) / span, fewest, late, frames);
    if (n > 0 && write(std::atoi(fd), line, size_t(n)) < 0) _exit(3);
}

}  // namespace

extern "C" void SDL_GL_SwapWindow(SDL_Window* window) {
    using Swap = void (*)(SDL_Window*);
    static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (real) real(window);
    shown().push_back(seconds());
}
