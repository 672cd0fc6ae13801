// Drawing cost of the heaviest scene the game makes (2,000 bullets, 40 cubes, 200
// debris pieces, trails, HUD), with and without post-processing, on whatever GL
// the environment gives (Mesa's llvmpipe offscreen by default; run it under
// `xvfb-run -a env SDL_VIDEODRIVER=x11 ...` for the X server path). Also times our
// own CPU work outside the driver: gathering the scene, batching, ribbons, text.
#include <benchmark/benchmark.h>

#include "offscreen_gl.h"

#include <cstdlib>

#include "platform/core/engine.h"
#include "platform/render/font_path.h"
#include "platform/render/frame_prep.h"
#include "platform/render/gl/font_atlas.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/render_system.h"
#include "platform/render/renderers.h"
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

// Whole frames: submitting, then waiting until the picture is really there.
void BM_DrawFrame(benchmark::State& state) {
    Gl& g = gl();
    if (!g.renderer) {
        state.SkipWithError("no GL context");
        return;
    }
    ShowcaseCounts counts{.bullets = int(state.range(0)), .cubes = 40, .debris = 200};
    const bool post = state.range(1) != 0;
    int i = 0;
    for (auto _ : state) {
        RenderFrame f = makeShowcaseFrame(counts, post, float(i++) / 60);
        g.renderer->draw(f);
        g.renderer->finish();
        g.window->swap();
    }
    state.counters["drawCalls"] = g.renderer->lastStats().drawCalls;
}
BENCHMARK(BM_DrawFrame)->Args({2000, 1})->Args({2000, 0})->Args({0, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// Our CPU work for one heavy frame before any GL call.
void BM_PrepareFrame(benchmark::State& state) {
    RenderFrame f = makeShowcaseFrame({}, true);
    PreparedScene prepared;
    for (auto _ : state) {
        prepareScene(f, prepared);
        benchmark::DoNotOptimize(prepared.instances.data());
    }
}
BENCHMARK(BM_PrepareFrame)->Unit(benchmark::kMicrosecond);

// Collecting 2,240 mesh renderers and 12 trails from a live scene.
void BM_GatherFrame(benchmark::State& state) {
    Engine e;
    RenderFrame showcase = makeShowcaseFrame({}, true);
    for (const DrawItem& it : showcase.items) {
        GameObject* o = e.create("piece");
        o->localPosition = {it.model.m[12], it.model.m[13], it.model.m[14]};
        auto* m = o->addComponent<MeshRenderer>();
        m->mesh = it.mesh;
        m->material = it.material;
    }
    for (int i = 0; i < 12; ++i) e.create("trail")->addComponent<TrailRenderer>();
    RenderFrame f;
    for (auto _ : state) {
        gatherFrame(e, f);
        benchmark::DoNotOptimize(f.items.data());
    }
}
BENCHMARK(BM_GatherFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
