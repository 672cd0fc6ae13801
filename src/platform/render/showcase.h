#pragma once
// A busy frame of the kind the game draws at its heaviest: the ship, rows of
// cubes, thousands of bullets, debris, walls, trails and some UI. The render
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

// Where things are, for tests that look for them on the picture.
constexpr Vec3 kShowcaseShipPos{0, -4, 0};
constexpr Vec3 kShowcaseCameraPos{0, 0, -15};

// `phase` in seconds moves bullets and debris a little, so successive frames differ.
RenderFrame makeShowcaseFrame(const ShowcaseCounts& counts, bool postProcessing, float phase = 0);

}  // namespace sky::render
