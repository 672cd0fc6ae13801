#pragma once
// A busy frame of the kind the game draws at its heaviest: the ship, rows of
// cubes, thousands of bullets, debris, the shaft's walls, trails and some UI,
// seen through the game's camera and at the game's sizes. The render
// benchmark, `--bench-render` and the renderer's own screenshot test draw it.
#include <cstdint>

#include "platform/render/frame.h"

namespace sky::render {

struct ShowcaseCounts {
    int bullets = 2000;
    int cubes = 40;
    int debris = 200;
    int trails = 12;
};

// The game's own camera over the shaft, and the ship's place in this frame, for
// tests that look for things on the picture.
constexpr Vec3 kShowcaseCameraPos{0, 6.4f, -10};
constexpr float kShowcaseFov = 107;
constexpr Vec3 kShowcaseShipPos{0, 0.16f, 0};

// `phase` in seconds moves bullets and debris a little, so successive frames differ.
RenderFrame makeShowcaseFrame(const ShowcaseCounts& counts, bool postProcessing, float phase = 0);

}  // namespace sky::render
