// The heaviest frame with the game's HUD on top: the showcase scene (2,000
// bullets, 40 cubes, 200 debris pieces, post-processing) plus the endless scene's
// own screens as its data builds them, with 40 floating health bars, 10 score
// pop-ups, the streak and a notification. BM_DrawFrameHud/0 is the same frame
// without the HUD, so the two give what the HUD costs a frame; /2 and /3 draw an
// empty scene without and with the HUD, which shows the UI pass's own cost apart
// from the noise of the heavy scene. BM_LayOutHud times
// our CPU work for the HUD: laying out the UI tree and turning it into draw items.
#include <benchmark/benchmark.h>

#include "offscreen_gl.h"

#include <cstdlib>

#include "enemies/enemy.h"
#include "hud/gui_script.h"
#include "hud/notifications.h"
#include "platform/core/engine.h"
#include "platform/data/game_data.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/font_path.h"
#include "platform/render/gl/font_atlas.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/showcase.h"
#include "platform/sdl/gl_window.h"

using namespace sky;
using namespace sky::render;

namespace {

using bench::Gl;

Gl& gl() {
    static Gl g = bench::openOffscreenGl();
    return g;
}

// The endless scene with a crowded HUD, laid out for `screen`.
struct BusyHud {
    MemoryPrefs store;
    Engine e;
    data::GameData d{e};
    explicit BusyHud(ScreenSize screen) {
        e.setPrefs(&store);
        d.loadFolder(std::string(SKY_SOURCE_DIR) + "/data");
        e.setSceneSource(&d);
        e.setScreen(screen);
        e.loadSceneNow(1);
        e.frame(1.f / 60);
        GUIscript* gui = GUIscript::instance.get();
        for (int i = 0; i < 40; ++i) {
            Vec3 at{-5 + float(i % 8) * 1.4f, 2 + float(i / 8) * 2.6f, 0};
            GameObject* o = e.instantiate(e.findTemplate("enemy"), at, Quat{});
            o->getComponent<Enemy>()->Speed(0);
            e.frame(1.f / 60);
            gui->createHpBar(o->getComponent<Enemy>());
        }
        for (int i = 0; i < 10; ++i) gui->spawnScoreRewardText(i + 1, {-4 + float(i), 1 + float(i % 3), 0});
        gui->updateStreak(2);
        gui->updateStreak(12);
        gui->notifications->showNotification("MULTI SHOT");
        gui->updateScore(12840);
        for (int i = 0; i < 20; ++i) e.frame(1.f / 60);  // clips part way in
    }
    std::vector<UiItem> ui() {
        RenderFrame f;
        gatherFrame(e, f);
        return f.ui;
    }
};

void BM_DrawFrameHud(benchmark::State& state) {
    Gl& g = gl();
    if (!g.renderer) {
        state.SkipWithError("no GL context");
        return;
    }
    // 0: the showcase alone; 1: with the HUD; 2: an empty scene (one dot); 3: the HUD
    // alone on it.
    const int mode = int(state.range(0));
    const bool hud = mode == 1 || mode == 3, scene = mode < 2;
    BusyHud busy(g.renderer->screen());
    std::vector<UiItem> items = busy.ui();
    int i = 0;
    for (auto _ : state) {
        RenderFrame f = scene ? makeShowcaseFrame({}, true, float(i++) / 60) : RenderFrame{};
        if (hud) f.ui.insert(f.ui.end(), items.begin(), items.end());
        // Something to draw, so the empty scene's picture is made too.
        if (!scene && !hud) f.ui.push_back(UiItem{UiItem::Kind::Rect, 0, 0, 4, 4, Color::white(), "", 0, 0, 1, 0, 0, false});
        g.renderer->draw(f);
        g.renderer->finish();
        g.window->swap();
    }
    state.counters["uiItems"] = double(hud ? items.size() : 0);
    state.counters["uiQuads"] = g.renderer->lastStats().uiQuads;
    state.counters["drawCalls"] = g.renderer->lastStats().drawCalls;
}
BENCHMARK(BM_DrawFrameHud)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LayOutHud(benchmark::State& state) {
    BusyHud busy({540, 960});
    for (auto _ : state) {
        std::vector<UiItem> items = busy.ui();
        benchmark::DoNotOptimize(items.data());
    }
}
BENCHMARK(BM_LayOutHud)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
