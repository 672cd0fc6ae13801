#include "platform/render/gl/font_atlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace sky::render {
namespace {

constexpr float kBakePx = 48;
constexpr int kPadding = 8;        // SDF spread around each glyph, bake pixels
constexpr int kOnEdge = 128;       // SDF value on the outline
constexpr int kAtlasWidth = 1024;

std::vector<uint32_t> wantedCodepoints() {
    std::vector<uint32_t> cps;
    for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (uint32_t c = 160; c < 256; ++c) cps.push_back(c);
    for (uint32_t c : {0x2022u, 0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2605u, 0x2665u, 0x25B6u, 0x2016u})
        cps.push_back(c);
    return cps;
}

struct Bitmap {
    uint32_t cp = 0;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    std::vector<uint8_t> px;
    float advance = 0;
};

}  // namespace

bool bakeFontAtlas(const std::string& path, FontAtlas& out, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (data.empty()) {
        error = "font file '" + path + "' cannot be read";
        return false;
    }
    stbtt_fontinfo info;
    int offset = stbtt_GetFontOffsetForIndex(data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&info, data.data(), offset)) {
        error = "'" + path + "' is not a TrueType or OpenType font";
        return false;
    }
    float scale = stbtt_ScaleForPixelHeight(&info, kBakePx);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);

    std::vector<Bitmap> bitmaps;
    for (uint32_t cp : wantedCodepoints()) {
        if (cp != ' ' && stbtt_FindGlyphIndex(&info, int(cp)) == 0) continue;
        Bitmap b;
        b.cp = cp;
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&info, int(cp), &adv, &lsb);
        b.advance = float(adv) * scale;
        unsigned char* sdf = stbtt_GetCodepointSDF(&info, scale, int(cp), kPadding, kOnEdge, float(kOnEdge) / kPadding,
                                                   &b.w, &b.h, &b.xoff, &b.yoff);
        if (sdf) {
            b.px.assign(sdf, sdf + size_t(b.w) * size_t(b.h));
            stbtt_FreeSDF(sdf, nullptr);
        } else {
            b.w = b.h = 0;  // a blank glyph such as the space
        }
        bitmaps.push_back(std::move(b));
    }
    if (bitmaps.size() < 10) {
        error = "'" + path + "' has almost none of the glyphs the game needs";
        return false;
    }

    // Shelf packing; a solid 4x4 patch at the top left serves the UI's rects.
    struct Place { int x, y; };
    std::vector<Place> places(bitmaps.size());
    int x = 6, y = 0, shelf = 4;
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        if (x + b.w + 1 > kAtlasWidth) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        places[i] = {x, y};
        x += b.w + 1;
        shelf = std::max(shelf, b.h);
    }
    int height = y + shelf + 1;

    out = FontAtlas{};
    out.width = kAtlasWidth;
    out.height = height;
    out.pixels.assign(size_t(kAtlasWidth) * size_t(height), 0);
    for (int py = 0; py < 4; ++py)
        for (int px = 0; px < 4; ++px) out.pixels[size_t(py) * kAtlasWidth + size_t(px)] = 255;
    out.solidU = 2.f / float(kAtlasWidth);
    out.solidV = 2.f / float(height);
    out.bakePx = kBakePx;
    out.ascent = float(ascent) * scale;
    out.descent = float(descent) * scale;
    out.lineGap = float(gap) * scale;
    out.sdfSpread = kPadding;
    for (size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        const Place& p = places[i];
        for (int row = 0; row < b.h; ++row)
            std::copy_n(b.px.begin() + row * b.w, b.w,
                        out.pixels.begin() + (p.y + row) * kAtlasWidth + p.x);
        Glyph g;
        g.u0 = float(p.x) / kAtlasWidth;
        g.v0 = float(p.y) / float(height);
        g.u1 = float(p.x + b.w) / kAtlasWidth;
        g.v1 = float(p.y + b.h) / float(height);
        g.left = float(b.xoff);
        g.top = float(-b.yoff);
        g.width = float(b.w);
        g.height = float(b.h);
        g.advance = b.advance;
        out.glyphs[b.cp] = g;
    }
    for (uint32_t a = 32; a < 127; ++a) {
        for (uint32_t b = 32; b < 127; ++b) {
            int k = stbtt_GetCodepointKernAdvance(&info, int(a), int(b));
            if (k != 0) out.kerning[uint64_t(a) << 32 | b] = float(k) * scale;
        }
    }
    return true;
}

}  // namespace sky::render
