#include "app/real_mode.h"

// Only built with the window backend (sky_real); a headless-only build leaves it out.
#ifdef SKY_HAVE_REAL_PLATFORM

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

#include "app/extensions.h"
#include "app/session.h"
#include "platform/audio/audio.h"
#include "platform/audio/output.h"
#include "platform/core/background.h"
#include "platform/data/game_data.h"
#include "platform/render/font_path.h"
#include "platform/render/frame_prep.h"
#include "platform/render/gl/font_atlas.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/showcase.h"
#include "platform/render/sprites.h"
#include "platform/sdl/events.h"
#include "platform/sdl/frame_loop.h"
#include "platform/sdl/gl_window.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"

namespace sky::app {
namespace {

using Clock = std::chrono::steady_clock;

// A frame may catch up at most this much game time: a window dragged for seconds
// or a laptop waking up must not run hundreds of physics steps at once.
constexpr float kMaxFrameTime = 0.1f;

// What the script's "screenshot" command talks to while a window is open: every
// shot asked for is written after the next frame is drawn, several in one frame
// too, in the order they were asked for.
struct Screenshot {
    std::string file;
    bool wholeWindow = false;  // the bands beside the play area too
};
struct Screenshots {
    std::vector<Screenshot> pending;
};
Screenshots* g_screenshots = nullptr;

// Every session knows "T screenshot FILE [window]", so one script serves both
// modes; a headless run has no picture and skips it. Plain, it shows the play
// area as a player sees it; "window" adds the bands a non-portrait window shows.
RegisterSessionExtension screenshotCommand([](Session& s) {
    auto check = [](const std::vector<std::string>& a) -> std::string {
        return a.size() < 2 || a[1] == "window" ? "" : "the second word may only be 'window'";
    };
    s.addCommand("screenshot", {1, 2, "screenshot FILE [window]", check}, [](const ScriptLine& l) {
        if (!g_screenshots) return;
        g_screenshots->pending.push_back({l.args[0], l.args.size() == 2});
    });
});

std::filesystem::path soundsFile(const Options& o) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!o.data.empty() && fs::exists(fs::path(o.data) / "sounds.json", ec)) return fs::path(o.data) / "sounds.json";
    return data::defaultDataDir() / "sounds.json";
}

struct Display {
    std::unique_ptr<sdl::GlWindow> window;
    std::unique_ptr<render::GlRenderer> renderer;
    std::unique_ptr<render::GlyphAtlas> glyphs;  // bakes what the texts need, as they appear
};

// What a start makes away from the window: the font, the records, the data and
// the sound recipes. None of it needs the window or GL, and the window, its GL
// context and the renderer are the longest part of a start, so a worker makes
// these meanwhile.
struct Prepared {
    std::unique_ptr<render::GlyphAtlas> glyphs;
    std::string fontError;
    std::unique_ptr<Session> session;
    std::exception_ptr sessionError;  // thrown again where the session is taken
    sdl::SoundFile sounds;
};

Prepared prepare(const Options& o, bool aside) {
    Prepared p;
    p.glyphs = render::openGameFont(o.font, std::cerr, p.fontError);
    // Beside the window a core is to spare: every letter up front, so that no
    // screen stops to bake one. In place each is baked when it is first shown.
    if (p.glyphs && aside) p.glyphs->need(render::printableAscii());
    try {
        p.session = std::make_unique<Session>(o);
    } catch (...) {
        p.sessionError = std::current_exception();
    }
    p.sounds = sdl::readSoundFile(soundsFile(o).string());
    return p;
}

// The window and its renderer, or a one-line reason on stderr. `windowUp` runs
// as soon as the window is there, before the renderer comes up.
bool openWindow(const Options& o, bool hidden, Display& d, const std::function<void()>& windowUp = {}) {
    // The icons bake on a worker while the window and its GL context come up.
    render::prepareSpriteAtlas();
    std::string error;
    d.window = sdl::GlWindow::open({.fullscreen = o.fullscreen, .vsync = !hidden, .hidden = hidden}, error);
    if (!d.window) {
        std::cerr << "skyshaft: " << error << "; use --headless to run without a window\n";
        return false;
    }
    if (windowUp) windowUp();
    // The programs the last run linked come back from the user's cache folder.
    d.renderer = render::GlRenderer::create(error, defaultCachePath("programs.bin"));
    if (!d.renderer) {
        std::cerr << "skyshaft: " << error << "\n";
        return false;
    }
    int w = 0, h = 0;
    d.window->drawableSize(w, h);
    d.renderer->setWindowSize(w, h);
    return true;
}

// The font goes to the renderer, or a one-line reason on stderr when there is none.
bool useFont(Display& d, std::unique_ptr<render::GlyphAtlas> glyphs, const std::string& error) {
    if (!glyphs) {
        std::cerr << "skyshaft: " << error << "\n";
        return false;
    }
    d.glyphs = std::move(glyphs);
    d.renderer->setFont(d.glyphs->atlas());
    return true;
}

}  // namespace

// Everything a windowed game uses, in one object that the frame loop owns: in a
// browser the loop outlives the call that starts it.
struct WindowedRun {
    Display d;
    std::unique_ptr<Session> s;  // its engine's services draw with d's renderer, so it goes first
    Screenshots shots;
    sdl::EventPump pump;
    input::Input* input = nullptr;
    Clock::time_point last;
    bool settled = false;
    bool unshown = false;  // a frame drawn and not shown yet
    // Opened once the first frame is shown: the sounds are made from then on.
    std::shared_ptr<Gate> firstFrameShown = std::make_shared<Gate>();

    ~WindowedRun() {
        s.reset();
        g_screenshots = nullptr;
    }

    void start(const Options& o, Prepared& p, sdl::AudioDevice device) {
        if (p.sessionError) std::rethrow_exception(p.sessionError);
        s = std::move(p.session);
        Engine& e = s->engine();
        // The window's services: its sound device, its drawing and its touches.
        e.install(sdl::openAudioOrSilence(std::move(p.sounds), std::move(device), firstFrameShown));
        s->loadScript();
        g_screenshots = &shots;
        render::RenderSystem& drawing = e.install(std::make_unique<render::RenderSystem>(*d.renderer));
        drawing.beforeDraw = [this](const render::RenderFrame& f) {
            show();
            if (d.glyphs->need(f.ui)) d.renderer->setFont(d.glyphs->atlas());
        };
        drawing.afterDraw = [this] {
            for (const Screenshot& shot : shots.pending) {
                const render::PlayArea a = d.renderer->playArea();
                int w = a.width, h = a.height;
                if (shot.wholeWindow) w = d.renderer->windowSize().width, h = d.renderer->windowSize().height;
                if (!render::writePng(shot.file, w, h, shot.wholeWindow ? d.renderer->readWindow() : d.renderer->readPlayArea()))
                    std::cerr << "skyshaft: cannot write the screenshot '" << shot.file << "'\n";
            }
            shots.pending.clear();
        };
        input = &input::Input::of(e);
        e.setScreen(d.renderer->screen());
        s->begin(o.scene.value_or(0));
        last = Clock::now();
    }

    sdl::FramePace frame() {
        sdl::WindowEvents we;
        pump.poll(*d.window, d.renderer->playArea(), *input, we);
        if (we.quit) return {.more = false};
        if (we.backPressed) input->feedBack();
        if (we.focusLost) input->focusLost();
        if (we.focusGained) input->focusGained();
        if (we.resized) {
            int w = 0, h = 0;
            d.window->drawableSize(w, h);
            d.renderer->setWindowSize(w, h);
        }
        s->engine().setScreen(d.renderer->screen());
        auto now = Clock::now();
        float dt = std::min(std::chrono::duration<float>(now - last).count(), kMaxFrameTime);
        last = now;
        if (!s->step(dt)) return {.more = false};
        show();  // a frame that drew nothing still puts the last picture up
        if (!settled) {
            // The first frame goes up at once: the start is timed to it.
            d.window->swap();
            firstFrameShown->open();
            // The start's workers are done with the first frame shown.
            settleHeaps();
            settled = true;
        } else {
            d.renderer->flush();  // drawn while the next frame's input and logic run
            unshown = true;
        }
        return {.more = true, .idle = we.minimized};
    }

    // A frame's picture goes up when the next frame starts drawing, not when its
    // own drawing is asked for: a software GL draws on the other cores while the
    // next frame's input and logic run, and the pictures go up at an even pace,
    // each on the frame's schedule rather than whenever its drawing happened to
    // end. A GPU's driver keeps a frame in flight the same way.
    void show() {
        if (!unshown) return;
        d.window->swap();
        unshown = false;
    }
};

int runWindowed(const Options& o) {
    auto run = std::make_shared<WindowedRun>();
    Background<Prepared> ahead([o](bool aside) { return prepare(o, aside); }, true);
    // The sound device opens while the renderer comes up: SDL's audio wants its
    // video up first, and asking a sound server for a device takes a while. It
    // stays silent until the game starts it; its error, if any, is said then.
    std::optional<Background<sdl::AudioDevice>> device;
    if (!openWindow(o, false, run->d, [&] { device.emplace([](bool) { return sdl::openAudioDevice(); }); })) return 1;
    try {
        Prepared p = ahead.take();
        if (!useFont(run->d, std::move(p.glyphs), p.fontError)) return 1;
        run->start(o, p, device->take());
        sdl::FrameLoop loop;
        loop.frame = [run] { return run->frame(); };
        loop.end = [run] { run->s->finish(); };
        loop.state = [run] { return run->s->state(); };
        sdl::runFrames(std::move(loop));
        return 0;
    } catch (const ScriptError& err) {
        std::cerr << "skyshaft: bad script: " << err.what() << "\n";
        return 2;
    } catch (const std::exception& err) {
        std::cerr << "skyshaft: " << err.what() << "\n";
        return 1;
    }
}

int runBenchRender(const Options& o) {
    Display d;
    if (!openWindow(o, true, d)) return 1;
    std::string fontError;
    auto glyphs = render::openGameFont(o.font, std::cerr, fontError);
    if (!useFont(d, std::move(glyphs), fontError)) return 1;
    constexpr int kWarmup = 10, kFrames = 120;
    render::ShowcaseCounts counts;  // 2,000 bullets, 40 cubes, 200 debris pieces
    std::vector<double> frameMs, prepMs, submitMs;
    render::PreparedScene prepared;
    std::vector<render::UiVertex> ui;
    render::FontAtlas noFont;
    for (int i = 0; i < kWarmup + kFrames; ++i) {
        render::RenderFrame f = render::makeShowcaseFrame(counts, true, float(i) / 60);
        // Our own work outside the driver, done again on its own to time it.
        auto t0 = Clock::now();
        render::prepareScene(f, prepared);
        ui.clear();
        render::layoutUi(f.ui, noFont, ui);
        auto t1 = Clock::now();
        d.renderer->draw(f);
        auto t2 = Clock::now();
        d.renderer->finish();  // waits until the frame is really drawn
        d.window->swap();
        auto t3 = Clock::now();
        if (i < kWarmup) continue;
        prepMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        submitMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        frameMs.push_back(std::chrono::duration<double, std::milli>(t3 - t1).count());
    }
    auto stats = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        double sum = 0;
        for (double x : v) sum += x;
        char buf[96];
        std::snprintf(buf, sizeof buf, "mean %.2f ms, median %.2f ms, worst %.2f ms", sum / double(v.size()),
                      v[v.size() / 2], v.back());
        return std::string(buf);
    };
    const auto& st = d.renderer->lastStats();
    const render::PlayArea a = d.renderer->playArea();
    std::cout << "render benchmark: " << counts.bullets << " bullets, " << counts.cubes << " cubes, " << counts.debris
              << " debris, post-processing on, " << a.width << "x" << a.height << ", " << kFrames << " frames\n"
              << "  draw calls " << st.drawCalls << ", instances " << st.instances << "\n"
              << "  frame (draw, wait until drawn, show): " << stats(frameMs) << "\n"
              << "  submit (our code and the driver's command recording): " << stats(submitMs) << "\n"
              << "  our CPU work outside GL (batching, sorting, ribbons, text): " << stats(prepMs) << "\n";
    return 0;
}

}  // namespace sky::app

#endif  // SKY_HAVE_REAL_PLATFORM
