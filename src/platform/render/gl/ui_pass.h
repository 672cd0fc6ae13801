#pragma once
// The UI on top of the scene: rounded rects, text and code-made sprites, in few
// draw calls, with horizontal and radial fills worked out per pixel. The glyph
// atlas texture belongs to the renderer (the font may grow); the sprite atlas is
// this pass's own. Needs a current GLES 3.0 context for its whole life.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/frame.h"
#include "platform/render/text_layout.h"
#include "platform/render/view_math.h"

namespace sky::render {

class ProgramStore;

class UiPass {
public:
    // Builds its programs through `store`, which must outlive the pass.
    static std::unique_ptr<UiPass> create(ProgramStore& store, std::string& error);
    ~UiPass();
    // Draws `items` in order over the play area; returns the number of quads.
    // Consecutive items of one kind go in one draw call.
    int draw(const std::vector<UiItem>& items, const FontAtlas& font, unsigned fontTexture, const PlayArea& area);

    struct Vertex {
        float pos[2];
        float uv[2];
        float color[4];
        float local[2];   // pixels from the item's centre
        float half[2];    // half the item's size in pixels
        float radius;     // corner radius of a rect
        float mode;       // 0 rect, 1 text, 2 sprite, 3 square rect
        float fill;
        float radial;     // 1: the fill runs clockwise from the top; for text, its rim
    };
    // The vertices of `items` (also what draw() streams), for tests.
    static void build(const std::vector<UiItem>& items, const FontAtlas& font, std::vector<Vertex>& out);

    int lastDrawCalls() const { return calls_; }

private:
    UiPass() = default;
    static constexpr int kVariants = 8;     // four kinds of item by two kinds of fill
    static constexpr int kTextVariant = 2;  // text, plain: built at create, the others on first use
    unsigned link(int variant, std::string& error);
    unsigned program(int variant);  // 0 when the driver refused it
    ProgramStore* store_ = nullptr;
    unsigned progs_[kVariants] = {}, vao_ = 0, vbo_ = 0, spriteTex_ = 0;
    bool refused_[kVariants] = {};
    int calls_ = 0;
    size_t capacity_ = 0;
    std::vector<Vertex> vertices_;
};

}  // namespace sky::render
