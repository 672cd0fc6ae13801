#pragma once
// Lays out the UI layer's rects and texts as textured quads over a glyph atlas.
// The atlas holds signed distance fields (see gl/font_atlas.cpp), so one bake at a
// medium size serves every font size sharply; a solid patch in it serves the rects,
// so the whole UI is one draw call.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/frame.h"

namespace sky::render {

struct Glyph {
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas rectangle, 0..1, v0 the top row
    float left = 0, top = 0;               // bitmap's top-left corner from the pen, y up, bake pixels
    float width = 0, height = 0;           // bitmap size in bake pixels
    float advance = 0;
};

struct FontAtlas {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // one channel, rows top-down; 128 is the glyph outline
    float bakePx = 0;             // font size the glyphs were rasterised at
    float ascent = 0, descent = 0, lineGap = 0;  // bake pixels, descent negative
    float sdfSpread = 0;          // bake pixels from the outline to value 0 or 255
    std::unordered_map<uint32_t, Glyph> glyphs;
    std::unordered_map<uint64_t, float> kerning;  // (first << 32 | second) -> bake pixels
    float solidU = 0, solidV = 0;  // a texel that is fully inside: rects sample it

    const Glyph* glyph(uint32_t codepoint) const;
    float kern(uint32_t a, uint32_t b) const;
};

struct UiVertex {
    float pos[2];    // play-area pixels, y up
    float uv[2];
    float color[4];
    float outline;   // 1: text with a dark rim for legibility over the scene; 0: a rect
};

// Decodes UTF-8; malformed bytes come out as U+FFFD, which draws as '?'.
std::u32string decodeUtf8(std::string_view text);

// Width in pixels of the widest line of `text` at `fontPx`.
float textWidth(const FontAtlas& atlas, std::string_view text, float fontPx);

// Appends two triangles per rect and per visible glyph. A text is laid out in its
// box: lines split at '\n', the block centred vertically, each line aligned left,
// centred or right as the item says. A rect with a fill below 1 is cut from the right.
void layoutUi(const std::vector<UiItem>& items, const FontAtlas& atlas, std::vector<UiVertex>& out);

}  // namespace sky::render
