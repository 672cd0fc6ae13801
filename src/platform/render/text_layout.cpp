/*
 * Turns UI items into one flat list of triangles that all sample the same atlas. Text goes from
 * UTF-8 bytes to code points, then to lines, and each line is measured before its glyphs are
 * placed, because centring and right alignment need its width first. Measuring and placing add up
 * advances and kerning separately, so a change to one belongs in the other too. Vertices are
 * appended in item order.
 */
#include "platform/render/text_layout.h"

#include <algorithm>

namespace sky::render {

// Falls back to the glyph for '?', and gives null when the atlas lacks that as well, so callers
// must check. The pointer is into the map and lasts only as long as its entry.
const Glyph* FontAtlas::glyph(uint32_t codepoint) const {
    auto it = glyphs.find(codepoint);
    if (it != glyphs.end()) return &it->second;
    it = glyphs.find('?');
    return it != glyphs.end() ? &it->second : nullptr;
}

float FontAtlas::kern(uint32_t a, uint32_t b) const {
    auto it = kerning.find(uint64_t(a) << 32 | b);
    return it != kerning.end() ? it->second : 0.f;
}

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = uint8_t(s[i]);
        // The lead byte's high bits tell how many bytes follow: 0xC3 >> 5 is 6, so one more. A
        // stray continuation byte such as 0x80 fits no case and gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // The mask keeps the lead byte's payload: 0xC3 & 0x1F is 3, and a following 0xA9 makes it
        // 3 << 6 | 0x29 = 0xE9.
        char32_t cp = extra <= 0 ? c : char32_t(c & (0x3F >> extra));
        // Checked before the loop reads ahead, so a sequence cut off by the end of the text is
        // never read past it.
        bool ok = extra >= 0 && i + size_t(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto next = uint8_t(s[i + size_t(k)]);
            ok = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);  // skip one byte and resynchronise on the next
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

namespace {

std::vector<std::u32string> splitLines(const std::u32string& text) {
    // Starting with one line means empty text still yields a line, and "a\n" yields two.
    std::vector<std::u32string> lines(1);
    for (char32_t c : text) {
        if (c == U'\n') lines.emplace_back();
        else lines.back().push_back(c);
    }
    return lines;
}

float lineWidth(const FontAtlas& atlas, const std::u32string& line, float scale) {
    float w = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (const Glyph* g = atlas.glyph(line[i])) w += g->advance * scale;
        if (i + 1 < line.size()) w += atlas.kern(line[i], line[i + 1]) * scale;
    }
    return w;
}

void quad(std::vector<UiVertex>& out, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
          float v1, const Color& c, float outline) {
    // (x0, y0) bottom left; v0 is the atlas row at the top of the quad.
    UiVertex bl{{x0, y0}, {u0, v1}, {c.r, c.g, c.b, c.a}, outline};
    UiVertex br{{x1, y0}, {u1, v1}, {c.r, c.g, c.b, c.a}, outline};
    UiVertex tr{{x1, y1}, {u1, v0}, {c.r, c.g, c.b, c.a}, outline};
    UiVertex tl{{x0, y1}, {u0, v0}, {c.r, c.g, c.b, c.a}, outline};
    // Both triangles share the bottom-left to top-right diagonal and wind counter-clockwise with y
    // up.
    for (const UiVertex& v : {bl, br, tr, bl, tr, tl}) out.push_back(v);
}

}  // namespace

float textWidth(const FontAtlas& atlas, std::string_view text, float fontPx) {
    if (atlas.bakePx <= 0) return 0;
    float scale = fontPx / atlas.bakePx, w = 0;
    for (const auto& line : splitLines(decodeUtf8(text))) w = std::max(w, lineWidth(atlas, line, scale));
    return w;
}

void layoutUi(const std::vector<UiItem>& items, const FontAtlas& atlas, std::vector<UiVertex>& out) {
    for (const UiItem& item : items) {
        if (item.color.a <= 0) continue;
        if (item.kind == UiItem::Kind::Rect) {
            float fill = std::clamp(item.fill, 0.f, 1.f);
            if (fill <= 0 || item.w <= 0 || item.h <= 0) continue;
            // A width of 300 at fill 0.65 draws 195 pixels from the left edge.
            quad(out, item.x, item.y, item.x + item.w * fill, item.y + item.h, atlas.solidU, atlas.solidV,
                 atlas.solidU, atlas.solidV, item.color, 0);
            continue;
        }
        if (atlas.bakePx <= 0 || item.fontPx <= 0 || item.text.empty()) continue;
        float scale = item.fontPx / atlas.bakePx;
        float lineHeight = (atlas.ascent - atlas.descent + atlas.lineGap) * scale;
        auto lines = splitLines(decodeUtf8(item.text));
        // The block of lines centred in the box: from the top of the first line's
        // ascent to the bottom of the last line's descent.
        float blockHeight = lineHeight * float(lines.size() - 1) + (atlas.ascent - atlas.descent) * scale;
        // With ascent 30, descent -10, scale 1 and one line in a box 60 high at y 0, the block is
        // 40 high and the baseline lands at 20, leaving 10 above and below.
        float baseline = item.y + (item.h + blockHeight) * 0.5f - atlas.ascent * scale;
        for (const auto& line : lines) {
            float w = lineWidth(atlas, line, scale);
            float pen = item.align < 0 ? item.x : item.align > 0 ? item.x + item.w - w : item.x + (item.w - w) * 0.5f;
            for (size_t i = 0; i < line.size(); ++i) {
                const Glyph* g = atlas.glyph(line[i]);
                if (!g) continue;
                // A glyph with no bitmap draws nothing but still moves the pen.
                if (g->width > 0 && g->height > 0) {
                    float x0 = pen + g->left * scale, y1 = baseline + g->top * scale;
                    quad(out, x0, y1 - g->height * scale, x0 + g->width * scale, y1, g->u0, g->v0, g->u1, g->v1,
                         item.color, 1);
                }
                pen += g->advance * scale;
                if (i + 1 < line.size()) pen += atlas.kern(line[i], line[i + 1]) * scale;
            }
            baseline -= lineHeight;
        }
    }
}

}  // namespace sky::render
