// What the UI font costs at the start: opening it and baking the glyphs the
// first screen shows, against baking every glyph the game may use at once.
#include <benchmark/benchmark.h>

#include "platform/render/font_path.h"
#include "platform/render/gl/font_atlas.h"

using namespace sky::render;

namespace {

// The texts of the game's first screen (the score and the streak).
const char* kFirstScreen = "SCORE: 0STREAK: 0";

void BM_OpenFontAndBakeTheFirstScreen(benchmark::State& state) {
    const std::string path = findFont("").path;
    size_t glyphs = 0;
    for (auto _ : state) {
        std::string error;
        auto font = GlyphAtlas::open(path, error);
        if (!font) {
            state.SkipWithError(error.c_str());
            return;
        }
        font->need(kFirstScreen);
        glyphs = font->atlas().glyphs.size();
        benchmark::DoNotOptimize(font->atlas().pixels.data());
    }
    state.counters["glyphs"] = double(glyphs);
}
BENCHMARK(BM_OpenFontAndBakeTheFirstScreen)->Unit(benchmark::kMillisecond);

void BM_BakeEveryGlyphTheGameMayUse(benchmark::State& state) {
    const std::string path = findFont("").path;
    FontAtlas atlas;
    for (auto _ : state) {
        std::string error;
        if (!bakeFontAtlas(path, atlas, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(atlas.pixels.data());
    }
    state.counters["glyphs"] = double(atlas.glyphs.size());
    state.counters["atlas_kb"] = double(atlas.pixels.size()) / 1024;
}
BENCHMARK(BM_BakeEveryGlyphTheGameMayUse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
