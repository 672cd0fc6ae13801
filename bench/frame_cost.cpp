// What a drawn frame costs on the real renderer, in a hidden 540x960 window on
// whatever GL the environment gives (Mesa's llvmpipe offscreen by default):
//   Floor               1,000 lit turning cubes drawn by plain GL in the same window:
//                       the other cases report times_floor, their frame over its
//   Heaviest/post:1|0   the heaviest scene the game makes (2,000 bullets, 40 cubes,
//                       200 debris pieces, trails, HUD), good and low graphics
//   Autoplay/post:1|0   the endless game with the bot at the controls from its 10th
//                       second on, fixed 1/60 s steps, drawn through the game's own
//                       drawing step
//   Busy/post:1|0       the busiest stretch of ordinary autoplay we found (seed 2 from
//                       its 180th second: a boss wave, some 35 diamonds, cubes and
//                       their debris), for what a heavy moment of real play costs
//   Menu/post:1         the menu scene, which stands still between taps
//   FirstFrame          a new skyshaft process to its first frame shown, warm
//                       shader cache (median and best of 10 launches)
//   PeakMemory          five seconds of windowed autoplay, peak resident memory
//   WindowPace          twenty seconds of windowed autoplay at the game's own pace:
//                       frames shown a second, the fewest in one second, late frames
// Counters: ms_per_frame (wall time of a whole frame, drawn and shown), and
// frames. Under callgrind (bench/instructions.sh) each case is dumped on its own
// with only its measured frames instrumented, which gives instructions a frame.
// It runs on two cores with two rasteriser threads (LP_NUM_THREADS, unless set),
// as a low phone would. --frames=N sets the frames of each case (default 120); --pictures=DIR also writes
// the first measured frame of each case as DIR/CASE.png, to compare looks; --pass-times has the GPU
// finish every pass and adds each pass's milliseconds a frame as counters (the frame then costs a little
// more, as the passes no longer overlap).
#include <benchmark/benchmark.h>

#include "floor_cubes.h"
#include "offscreen_gl.h"
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name) (void)(name)
#endif

#include <algorithm>
#include <iterator>
#include <chrono>
#include <ctime>
#include <fstream>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/session.h"
#include "platform/render/camera.h"
#include "platform/render/font_path.h"
#include "platform/render/gl/font_atlas.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/showcase.h"
#include "platform/sdl/gl_window.h"

using namespace sky;
using namespace sky::render;
using Clock = std::chrono::steady_clock;

namespace {

int g_frames = 120;
std::string g_pictures;
bool g_passTimes = false;

// Milliseconds by pass over the measured frames, with --pass-times.
struct PassTimes {
    double ms[std::size(GlRenderer::Stats{}.passMs)] = {};
    void add(const GlRenderer::Stats& s) {
        for (size_t i = 0; i < std::size(ms); ++i) ms[i] += s.passMs[i];
    }
    void report(benchmark::State& st, int frames) const {
        if (!g_passTimes) return;
        for (size_t i = 0; i < std::size(ms); ++i)
            st.counters[std::string("ms_") + GlRenderer::kPassNames[i]] = ms[i] / frames;
    }
};


using bench::Gl;

// Two cores of those the process may use.
void pinToTwoCores() {
    cpu_set_t allowed, two;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    CPU_ZERO(&two);
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < 2; ++c)
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &two);
            ++taken;
        }
    sched_setaffinity(0, sizeof two, &two);
}

Gl& gl() {
    static Gl g = [] {
        Gl out = bench::openOffscreenGl();
        // A profile charges each pass with its own rasterising.
        if (out.renderer && (RUNNING_ON_VALGRIND || g_passTimes)) out.renderer->setFinishEachPass(true);
        return out;
    }();
    return g;
}

void picture(const std::string& name) {
    if (g_pictures.empty()) return;
    GlRenderer& r = *gl().renderer;
    const PlayArea a = r.playArea();
    writePng(g_pictures + "/" + name + ".png", a.width, a.height, r.readPlayArea());
}

// Only the measured frames count in a profile; each case gets a dump of its own.
struct Measured {
    explicit Measured(const std::string& name) : name_(name) {
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_ZERO_STATS;
    }
    ~Measured() {
        CALLGRIND_DUMP_STATS_AT(name_.c_str());
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    std::string name_;
};

double g_floorMs = 0;  // the floor's frame in this run, once measured

void report(benchmark::State& st, double seconds, int frames) {
    st.counters["ms_per_frame"] = seconds * 1e3 / frames;
    st.counters["frames"] = frames;
    if (g_floorMs > 0) st.counters["times_floor"] = seconds * 1e3 / frames / g_floorMs;
}

// First, so that every case after it is held against it.
void BM_Floor(benchmark::State& st) {
    // A window of its own, with the depth buffer a plain program draws into; the
    // game's cases open theirs after it has closed.
    std::unique_ptr<sdl::GlWindow> window = bench::openPlainGlWindow();
    if (!window) return st.SkipWithError("no GL context");
    const bench::FloorCubes cubes;
    int width = 0, height = 0;
    window->drawableSize(width, height);
    for (auto _ : st) {
        for (int i = 0; i < 20; ++i) {  // warm
            cubes.draw(width, height, float(i) / 60);
            window->swap();
        }
        glFinish();
        Measured m("floor");
        auto t0 = Clock::now();
        for (int i = 0; i < g_frames; ++i) {
            cubes.draw(width, height, float(i) / 60);
            window->swap();
        }
        glFinish();
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        report(st, seconds, g_frames);
        g_floorMs = seconds * 1e3 / g_frames;
    }
}
BENCHMARK(BM_Floor)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Heaviest(benchmark::State& st) {
    Gl& g = gl();
    if (!g.renderer) return st.SkipWithError("no GL context");
    const bool post = st.range(0) != 0;
    ShowcaseCounts counts;
    std::vector<RenderFrame> frames;
    for (int i = 0; i < 8; ++i) frames.push_back(makeShowcaseFrame(counts, post, float(i) / 60));
    for (auto _ : st) {
        for (int i = 0; i < 8; ++i) {  // warm: buffers grown, shaders ready
            g.renderer->draw(frames[size_t(i)]);
            g.window->swap();
        }
        g.renderer->finish();
        const std::string name = std::string("heaviest-") + (post ? "good" : "low");
        g.renderer->draw(frames[0]);
        picture(name);
        g.window->swap();
        Measured m(name);
        PassTimes passes;
        auto t0 = Clock::now();
        for (int i = 1; i <= g_frames; ++i) {  // the picture's frame was frames[0]
            g.renderer->draw(frames[size_t(i % 8)]);
            passes.add(g.renderer->lastStats());
            g.window->swap();
        }
        g.renderer->finish();
        report(st, std::chrono::duration<double>(Clock::now() - t0).count(), g_frames);
        passes.report(st, g_frames);
    }
}
BENCHMARK(BM_Heaviest)->ArgName("post")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game from its scene `scene`, undrawn until game time `from`, then drawn.
void playScene(benchmark::State& st, int scene, double from, bool post, const std::string& name, unsigned seed = 1) {
    Gl& g = gl();
    if (!g.renderer) return st.SkipWithError("no GL context");
    for (auto _ : st) {
        app::Options o;
        o.headless = true;  // records in memory; the window below is ours
        o.autoplay = scene == 1;
        o.seed = seed;
        o.data = std::string(SKY_SOURCE_DIR) + "/data";
        app::Session s(o);
        Engine& e = s.engine();
        e.setScreen(g.renderer->screen());
        s.begin(scene);
        while (e.time() < from) s.step(1.f / 60);
        if (!post)
            for (PostProcessing* pp : e.findAll<PostProcessing>()) pp->enabled = false;
        RenderSystem drawing(*g.renderer);
        e.addSystem(&drawing);
        for (int i = 0; i < 8; ++i) {
            s.step(1.f / 60);
            g.window->swap();
        }
        g.renderer->finish();
        drawing.afterDraw = [&] { picture(name); };
        s.step(1.f / 60);
        drawing.afterDraw = nullptr;
        g.window->swap();
        {
            Measured m(name);
            PassTimes passes;
            auto t0 = Clock::now();
            for (int i = 0; i < g_frames; ++i) {
                s.step(1.f / 60);
                passes.add(g.renderer->lastStats());
                g.window->swap();
            }
            g.renderer->finish();
            report(st, std::chrono::duration<double>(Clock::now() - t0).count(), g_frames);
            passes.report(st, g_frames);
        }
        e.removeSystem(&drawing);
    }
}

// Ten seconds of play first: the game is then in full swing.
void BM_Autoplay(benchmark::State& st) {
    const bool post = st.range(0) != 0;
    playScene(st, 1, 10, post, std::string("autoplay-") + (post ? "good" : "low"));
}
BENCHMARK(BM_Autoplay)->ArgName("post")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Busy(benchmark::State& st) {
    const bool post = st.range(0) != 0;
    playScene(st, 1, 180, post, std::string("busy-") + (post ? "good" : "low"), 2);
}
BENCHMARK(BM_Busy)->ArgName("post")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Menu(benchmark::State& st) { playScene(st, 0, 1, true, "menu-good"); }
BENCHMARK(BM_Menu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Starts the game with `args` as the benchmarks measure it: in SDL's offscreen
// window on a software GL (unless SDL_VIDEODRIVER names another driver), with no
// sound device. A `shim` is preloaded into it and finds the pipe's end `fd`
// through the variable `fdName`.
struct Shim {
    std::string library;
    const char* fdName = nullptr;
    int fd = -1;
};
pid_t startGame(std::vector<std::string> args, const Shim& shim = {}) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (!std::getenv("SDL_VIDEODRIVER")) sdl::useOffscreenSoftwareGl();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!shim.library.empty()) {
        setenv("LD_PRELOAD", shim.library.c_str(), 1);
        setenv(shim.fdName, std::to_string(shim.fd).c_str(), 1);
        fcntl(shim.fd, F_SETFD, 0);  // the only end of the pipe the game keeps
    }
    const std::string exe = std::string(SKY_BINARY_DIR) + "/skyshaft";
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
}

// Everything a started game writes to the pipe it was given, until it ends.
std::string readUntilEnd(int fd) {
    std::string text;
    char chunk[128];
    for (ssize_t got; (got = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, size_t(got));
    close(fd);
    return text;
}

// The game as a player starts it, to its first frame: the window, the renderer,
// the font, the sound, the data and the menu scene, one frame drawn and shown.
// The preloaded shim (bench/first_frame) reports the moment of the first frame
// shown and ends the process there, so nothing after it is counted.
void BM_FirstFrame(benchmark::State& st) {
    const std::string shim = std::string(SKY_BINARY_DIR) + "/libfirst_frame_shim.so";
    if (access(shim.c_str(), R_OK) != 0) return st.SkipWithError("the first-frame shim is not built");
    const std::string prefs = "/tmp/skyshaft-bench-prefs-" + std::to_string(getpid());
    std::vector<double> ms;
    for (auto _ : st) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return st.SkipWithError("no pipe");
        timespec t0{};
        clock_gettime(CLOCK_MONOTONIC, &t0);
        pid_t pid = startGame({"--prefs", prefs}, {shim, "SKY_FIRST_FRAME_FD", fds[1]});
        close(fds[1]);
        const std::string line = readUntilEnd(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (line.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return st.SkipWithError("skyshaft showed no frame");
        const double shown = double(std::atoll(line.c_str())) * 1e-9, start = double(t0.tv_sec) + double(t0.tv_nsec) * 1e-9;
        ms.push_back((shown - start) * 1e3);
    }
    unlink(prefs.c_str());
    std::sort(ms.begin(), ms.end());
    st.counters["ms_to_first_frame_median"] = ms[ms.size() / 2];
    st.counters["ms_to_first_frame_best"] = ms.front();
}
BENCHMARK(BM_FirstFrame)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ordinary play at the game's own pace, as a player sees it: twenty seconds of
// the endless game with the bot at the controls and good graphics, on the two
// cores, in a window (SDL's offscreen one unless SDL_VIDEODRIVER names another:
// under xvfb-run with SDL_VIDEODRIVER=x11 each picture also goes to an X server,
// as on a player's desktop). The preloaded shim (bench/frame_pace) counts the
// frames shown from the third second on: frames a second (the game keeps to 60),
// the fewest shown in any one second, and the frames late for a 60 Hz display.
void BM_WindowPace(benchmark::State& st) {
    const std::string shim = std::string(SKY_BINARY_DIR) + "/libframe_pace_shim.so";
    if (access(shim.c_str(), R_OK) != 0) return st.SkipWithError("the frame-pace shim is not built");
    const std::string prefs = "/tmp/skyshaft-bench-prefs-" + std::to_string(getpid());
    for (auto _ : st) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return st.SkipWithError("no pipe");
        pid_t pid = startGame({"--scene", "1", "--autoplay", "--until", "20", "--seed", "2", "--prefs", prefs},
                              {shim, "SKY_FRAME_PACE_FD", fds[1]});
        close(fds[1]);
        const std::string line = readUntilEnd(fds[0]);  // written as the game ends
        int status = 0;
        waitpid(pid, &status, 0);
        double fps = 0;
        long fewest = 0, late = 0, frames = 0;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            std::sscanf(line.c_str(), "%lf %ld %ld %ld", &fps, &fewest, &late, &frames) != 4)
            return st.SkipWithError("skyshaft did not play its twenty seconds");
        st.counters["frames_a_second"] = fps;
        st.counters["fewest_in_a_second"] = double(fewest);
        st.counters["late_frames"] = double(late);
        st.counters["frames"] = double(frames);
    }
    unlink(prefs.c_str());
}
BENCHMARK(BM_WindowPace)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The high-water mark of a running process's resident memory, in kB (0 once it
// has ended). Read from /proc rather than taken from wait4's ru_maxrss: a child
// forked from this process counts, there, all that it shared with the benchmark
// (its GL contexts and frames) before it became the game.
long residentPeakKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Peak memory of the game as a player runs it: five seconds of the endless game
// with the bot at the controls, in a window at real pace, sound synthesized; the
// kernel's high-water mark of the game's resident memory. Under a real window
// (xvfb-run with SDL_VIDEODRIVER=x11) it is the figure a player's machine sees;
// SDL's offscreen driver adds a few megabytes of its own.
void BM_PeakMemory(benchmark::State& st) {
    const std::string prefs = "/tmp/skyshaft-bench-prefs-" + std::to_string(getpid());
    for (auto _ : st) {
        pid_t pid = startGame({"--scene", "1", "--autoplay", "--until", "5", "--prefs", prefs});
        int status = 0;
        long peakKb = 0;
        // The mark only rises, so the last reading before the end is the peak
        // but for the last few milliseconds, when the game is closing.
        while (waitpid(pid, &status, WNOHANG) == 0) {
            peakKb = std::max(peakKb, residentPeakKb(pid));
            usleep(5000);
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return st.SkipWithError("skyshaft did not run");
        st.counters["peak_MB"] = double(peakKb) / 1024.0;
    }
    unlink(prefs.c_str());
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "2", 0);
    pinToTwoCores();
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--frames=", 9) == 0) {
            g_frames = std::max(1, std::atoi(argv[i] + 9));
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            --i;
        } else if (std::strcmp(argv[i], "--pass-times") == 0) {
            g_passTimes = true;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            --i;
        } else if (std::strncmp(argv[i], "--pictures=", 11) == 0) {
            g_pictures = argv[i] + 11;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
