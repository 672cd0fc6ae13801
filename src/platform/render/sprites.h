#pragma once
// The UI's icons, drawn by our own code as signed distance fields into one atlas
// at start-up, so that they stay crisp at any size (the same trick as the font).
// Scene data names them ("pause", "musicOff"); UiImage draws them in its colour.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scene_value.h"

namespace sky::render {

// A sprite by name, as scene data names it; a file naming an unknown one is refused.
struct Sprite {
    std::string name;  // empty: none
    bool empty() const { return name.empty(); }
    bool operator==(const Sprite&) const = default;
};

struct SpriteAtlas {
    int width = 0, height = 0;
    int cell = 0;                  // each sprite is a cell x cell square
    int columns = 0;
    float spread = 0;              // pixels from the outline to value 0 or 255
    std::vector<uint8_t> pixels;   // one channel, rows top-down; 128 is the outline
};

// Starts baking the atlas on a worker thread, where there is one; call it early
// in a start so the bake overlaps other work. Calling it again does nothing.
void prepareSpriteAtlas();
// The baked atlas, for a renderer to upload: the first call hands over the
// worker's, waiting for the bake if it is still running (and starting it if
// nobody did); each later call bakes a new one in place. Nothing of it is kept.
SpriteAtlas takeSpriteAtlas();
// Index of a sprite by name; -1 for none.
int spriteIndex(std::string_view name);
const std::vector<std::string>& spriteNames();
std::string spriteNameList();  // "pause, play, ..." for error messages
// The sprite's cell in the atlas, 0..1, v0 the top row.
void spriteUv(int index, float& u0, float& v0, float& u1, float& v1);

}  // namespace sky::render

namespace sky {
template <>
struct SceneValue<render::Sprite> {
    static void read(const DataValue& v, render::Sprite& out);
};
}  // namespace sky
