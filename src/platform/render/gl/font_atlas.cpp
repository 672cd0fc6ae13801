#include "platform/render/gl/font_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <ostream>
#include <unordered_set>

#include "platform/data/checked_json.h"
#include "platform/render/font_path.h"

namespace sky::render {
namespace {

constexpr float kBakePx = 48;      // ascent to descent, as the layout expects
constexpr int kPadding = 8;        // SDF spread around each glyph, bake pixels
constexpr int kAtlasWidth = 1024;
constexpr int kFirstHeight = 64;   // grows by doubling as glyphs arrive
constexpr int kMaxHeight = 2048;
// Our font is about 700 KB; the largest outline fonts (whole CJK sets) are tens of MB.
constexpr size_t kMaxFontBytes = 64u << 20;

// What a fixed atlas holds: printable ASCII, Latin-1 and a few symbols the HUD may use.
std::vector<uint32_t> everyGameCodepoint() {
    std::vector<uint32_t> cps;
    for (uint32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (uint32_t c = 160; c < 256; ++c) cps.push_back(c);
    for (uint32_t c : {0x2022u, 0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2605u, 0x2665u, 0x25B6u, 0x2016u})
        cps.push_back(c);
    return cps;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Squared Euclidean distance transform along one line of `grid` (Felzenszwalb
// and Huttenlocher's lower envelope of parabolas), in place. `f`, `v` and `z`
// are scratch of `length` (+1) entries.
void distanceAlong(float* grid, int offset, int stride, int length, float* f, int* v, float* z) {
    constexpr float kFar = 1e20f;  // finite, so that differences stay numbers
    // A line of one value is its own transform (every point is nearest to itself).
    // Most lines of a glyph's padding are, and of the inside field nearly all.
    bool uniform = true;
    for (int q = 1; q < length && uniform; ++q) uniform = grid[offset + q * stride] == grid[offset];
    if (uniform) return;
    for (int q = 0; q < length; ++q) f[q] = grid[offset + q * stride];
    int k = 0;
    v[0] = 0;
    z[0] = -kFar;
    z[1] = kFar;
    for (int q = 1; q < length; ++q) {
        float s = 0;
        for (;;) {
            const int r = v[k];
            s = (f[q] - f[r] + float(q * q - r * r)) / float(2 * (q - r));
            if (s > z[k] || k == 0) break;
            --k;
        }
        if (s <= z[k]) {  // k == 0 and the new parabola lies below the first everywhere
            v[0] = q;
            z[0] = -kFar;
            z[1] = kFar;
            continue;
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = kFar;
    }
    k = 0;
    for (int q = 0; q < length; ++q) {
        while (z[k + 1] < float(q)) ++k;
        const int r = v[k];
        grid[offset + q * stride] = f[r] + float((q - r) * (q - r));
    }
}

// The signed distance field of an anti-aliased coverage bitmap, padded by
// `pad` on every side: 128 on the outline, 16 steps a pixel, higher inside.
// The coverage of the edge pixels places the outline within them, so the field
// is as smooth as one computed from the outline, at a fraction of the cost.
std::vector<uint8_t> distanceField(const FT_Bitmap& b, int pad, int& outW, int& outH) {
    const int w = int(b.width), h = int(b.rows);
    const int W = w + 2 * pad, H = h + 2 * pad;
    constexpr float kFar = 1e20f;
    std::vector<float> outside(size_t(W) * size_t(H), kFar), inside(size_t(W) * size_t(H), 0.f);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = b.buffer + (b.pitch >= 0 ? y : y - h + 1) * b.pitch;
        for (int x = 0; x < w; ++x) {
            const float a = float(row[x]) / 255.f;
            const size_t i = size_t(y + pad) * size_t(W) + size_t(x + pad);
            if (a <= 0.f) continue;
            if (a >= 1.f) {
                outside[i] = 0;
                inside[i] = kFar;
            } else {
                const float d = 0.5f - a;
                outside[i] = d > 0 ? d * d : 0;
                inside[i] = d < 0 ? d * d : 0;
            }
        }
    }
    const int n = std::max(W, H);
    std::vector<float> f(static_cast<size_t>(n)), z(static_cast<size_t>(n) + 1);
    std::vector<int> v(static_cast<size_t>(n));
    for (float* grid : {outside.data(), inside.data()}) {
        for (int x = 0; x < W; ++x) distanceAlong(grid, x, W, H, f.data(), v.data(), z.data());
        for (int y = 0; y < H; ++y) distanceAlong(grid, y * W, 1, W, f.data(), v.data(), z.data());
    }
    std::vector<uint8_t> out(size_t(W) * size_t(H));
    const float perPixel = 128.f / float(pad);
    for (size_t i = 0; i < out.size(); ++i) {
        const float d = std::sqrt(outside[i]) - std::sqrt(inside[i]);  // > 0 outside
        out[i] = uint8_t(std::clamp(std::lround(128.f - d * perPixel), 0L, 255L));
    }
    outW = W;
    outH = H;
    return out;
}

std::string ftError(FT_Error e) {
    if (const char* s = FT_Error_String(e)) return s;
    return "FreeType error " + std::to_string(e);
}

}  // namespace

struct GlyphAtlas::Impl {
    std::string path;
    data::MappedFile file;  // FreeType reads the face from here for as long as it lives
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    float scale = 0;  // font units to bake pixels
    FontAtlas atlas;
    int penX = 6, penY = 0, shelf = 4;  // shelf packing; the solid patch sits at the top left
    std::unordered_set<uint32_t> absent;  // not in the font, or no room left: drawn as '?'
    std::vector<std::pair<uint32_t, FT_UInt>> baked;  // for kerning with later glyphs

    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }

    // Doubles the height until `rows` fit; glyphs keep their pixels, so only
    // their v coordinates change.
    bool growTo(int rows) {
        int h = atlas.height;
        while (h < rows && h < kMaxHeight) h *= 2;
        if (h < rows) return false;
        if (h == atlas.height) return true;
        const float k = float(atlas.height) / float(h);
        for (auto& [cp, g] : atlas.glyphs) g.v0 *= k, g.v1 *= k;
        atlas.height = h;
        atlas.pixels.resize(size_t(kAtlasWidth) * size_t(h), 0);
        atlas.solidV = 2.f / float(h);
        return true;
    }

    bool bake(uint32_t cp) {
        if (atlas.glyphs.count(cp) || absent.count(cp)) return false;
        FT_UInt index = FT_Get_Char_Index(face, cp);
        if ((index == 0 && cp != ' ') || FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
            absent.insert(cp);
            return false;
        }
        FT_GlyphSlot slot = face->glyph;
        Glyph g;
        g.advance = float(slot->linearHoriAdvance) / 65536.f;
        int w = 0, h = 0;
        std::vector<uint8_t> field;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
                absent.insert(cp);
                return false;
            }
            if (slot->bitmap.width > 0 && slot->bitmap.rows > 0) {
                if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || slot->bitmap.width > unsigned(kAtlasWidth) ||
                    slot->bitmap.rows > unsigned(kMaxHeight)) {
                    absent.insert(cp);
                    return false;
                }
                field = distanceField(slot->bitmap, kPadding, w, h);
            }
        }
        if (w > 0 && h > 0) {
            if (w + 1 > kAtlasWidth) {
                absent.insert(cp);
                return false;
            }
            if (penX + w + 1 > kAtlasWidth) {
                penX = 0;
                penY += shelf + 1;
                shelf = 0;
            }
            if (!growTo(penY + h + 1)) {
                absent.insert(cp);  // the atlas is full: '?' from now on
                return false;
            }
            for (int row = 0; row < h; ++row)
                std::copy_n(field.begin() + row * w, w, atlas.pixels.begin() + (penY + row) * kAtlasWidth + penX);
            g.u0 = float(penX) / kAtlasWidth;
            g.v0 = float(penY) / float(atlas.height);
            g.u1 = float(penX + w) / kAtlasWidth;
            g.v1 = float(penY + h) / float(atlas.height);
            g.left = float(slot->bitmap_left - kPadding);
            g.top = float(slot->bitmap_top + kPadding);
            g.width = float(w);
            g.height = float(h);
            penX += w + 1;
            shelf = std::max(shelf, h);
        }
        atlas.glyphs[cp] = g;
        if (FT_HAS_KERNING(face)) {
            auto kern = [&](uint32_t a, FT_UInt ia, uint32_t b, FT_UInt ib) {
                FT_Vector k{};
                if (FT_Get_Kerning(face, ia, ib, FT_KERNING_UNSCALED, &k) == 0 && k.x != 0)
                    atlas.kerning[uint64_t(a) << 32 | b] = float(k.x) * scale;
            };
            kern(cp, index, cp, index);
            for (const auto& [other, otherIndex] : baked) {
                kern(cp, index, other, otherIndex);
                kern(other, otherIndex, cp, index);
            }
        }
        baked.emplace_back(cp, index);
        return true;
    }
};

GlyphAtlas::GlyphAtlas(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlyphAtlas::~GlyphAtlas() = default;

std::unique_ptr<GlyphAtlas> GlyphAtlas::open(const std::string& path, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    std::string why;
    if (!impl->file.open(path, kMaxFontBytes, why)) {
        error = "font file '" + path + "' " + why;
        return nullptr;
    }
    if (FT_Error e = FT_Init_FreeType(&impl->library)) {
        error = "FreeType cannot start (" + ftError(e) + ")";
        return nullptr;
    }
    if (FT_Error e = FT_New_Memory_Face(impl->library, impl->file.data(), FT_Long(impl->file.size()), 0, &impl->face)) {
        impl->face = nullptr;
        error = "font file '" + path + "' cannot be loaded (" + ftError(e) + ")";
        return nullptr;
    }
    FT_Face face = impl->face;
    const int units = int(face->ascender) - int(face->descender);
    if (!FT_IS_SCALABLE(face) || units <= 0) {
        error = "font file '" + path + "' is not a scalable outline font";
        return nullptr;
    }
    // Ascender to descender is the bake size, so the layout's sizes mean what they did.
    FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, FT_Long(kBakePx * 64), 0, 0};
    if (FT_Error e = FT_Request_Size(face, &request)) {
        error = "font file '" + path + "' cannot be scaled (" + ftError(e) + ")";
        return nullptr;
    }
    int printable = 0;
    for (uint32_t c = 33; c < 127; ++c) printable += FT_Get_Char_Index(face, c) != 0;
    if (printable < 10) {
        error = "font file '" + path + "' has almost none of the glyphs the game needs";
        return nullptr;
    }
    impl->scale = kBakePx / float(units);

    FontAtlas& a = impl->atlas;
    a.width = kAtlasWidth;
    a.height = kFirstHeight;
    a.pixels.assign(size_t(kAtlasWidth) * kFirstHeight, 0);
    for (int py = 0; py < 4; ++py)
        for (int px = 0; px < 4; ++px) a.pixels[size_t(py) * kAtlasWidth + size_t(px)] = 255;
    a.solidU = 2.f / float(kAtlasWidth);
    a.solidV = 2.f / float(kFirstHeight);
    a.bakePx = kBakePx;
    a.ascent = float(face->ascender) * impl->scale;
    a.descent = float(face->descender) * impl->scale;
    a.lineGap = float(face->height - units) * impl->scale;
    if (a.lineGap < 0) a.lineGap = 0;
    a.sdfSpread = kPadding;
    // What a missing glyph draws as, and the space every text has.
    impl->bake(' ');
    impl->bake('?');
    return std::unique_ptr<GlyphAtlas>(new GlyphAtlas(std::move(impl)));
}

bool GlyphAtlas::need(std::string_view utf8) {
    bool changed = false;
    for (char32_t cp : decodeUtf8(utf8))
        if (cp != '\n') changed = impl_->bake(uint32_t(cp)) || changed;
    return changed;
}

bool GlyphAtlas::need(const std::vector<UiItem>& items) {
    bool changed = false;
    for (const UiItem& item : items)
        if (item.kind == UiItem::Kind::Text && !item.text.empty()) changed = need(item.text) || changed;
    return changed;
}

const FontAtlas& GlyphAtlas::atlas() const { return impl_->atlas; }
const std::string& GlyphAtlas::path() const { return impl_->path; }

std::unique_ptr<GlyphAtlas> openFirstFont(const std::vector<std::string>& paths, std::ostream& warnings,
                                          std::string& error) {
    for (const std::string& p : paths) {
        std::string why;
        if (auto font = GlyphAtlas::open(p, why)) return font;
        warnings << "skyshaft: " << why << "; trying the next font\n";
    }
    error = paths.empty() ? "no font found" : "none of the fonts found can be loaded";
    return nullptr;
}

std::unique_ptr<GlyphAtlas> openGameFont(std::string_view overridePath, std::ostream& warnings, std::string& error) {
    std::vector<std::string> paths = fontCandidates(overridePath);
    if (auto font = openFirstFont(paths, warnings, error)) return font;
    if (std::string fc = fontconfigFont(); !fc.empty() && std::find(paths.begin(), paths.end(), fc) == paths.end())
        if (auto font = openFirstFont({fc}, warnings, error)) return font;
    error = paths.empty() ? "no font found (tried " + standardFontPaths().front() +
                                ", the other standard paths and fc-match); install fonts-dejavu-core or pass --font FILE"
                          : "none of the fonts found can be loaded; install fonts-dejavu-core or pass --font FILE";
    return nullptr;
}

std::string_view printableAscii() {
    static const std::string letters = [] {
        std::string s;
        for (char c = ' '; c < 127; ++c) s += c;
        return s;
    }();
    return letters;
}

bool bakeFontAtlas(const std::string& path, FontAtlas& out, std::string& error) {
    auto font = GlyphAtlas::open(path, error);
    if (!font) return false;
    std::string all;
    for (uint32_t cp : everyGameCodepoint()) appendUtf8(all, cp);
    font->need(all);
    out = font->atlas();
    return true;
}

}  // namespace sky::render
