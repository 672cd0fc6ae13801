// UI layout over a glyph atlas, and finding the font on this machine.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/render/font_path.h"
#include "platform/render/text_layout.h"

using namespace sky;
using namespace sky::render;

namespace {

// Every glyph 10 wide, 20 tall, advancing 12 at a bake size of 20; 'A' 'V' kern -2.
FontAtlas fakeAtlas() {
    FontAtlas a;
    a.width = a.height = 256;
    // Text asked for at 20 px is laid out at scale 1, so expected positions can be read straight
    // from the glyph numbers below.
    a.bakePx = 20;
    a.ascent = 16;
    a.descent = -4;
    // Line height is ascent - descent + lineGap = 16 + 4 + 2 = 22.
    a.lineGap = 2;
    a.solidU = a.solidV = 0.01f;
    for (uint32_t c = 32; c < 127; ++c) {
        Glyph g;
        g.left = 1;
        g.top = 15;
        g.width = c == ' ' ? 0 : 10;
        g.height = c == ' ' ? 0 : 20;
        g.advance = 12;
        a.glyphs[c] = g;
    }
    // The left character sits in the high 32 bits and the right one in the low. The cast must come
    // before the shift, which would overflow a plain char's int.
    a.kerning[uint64_t('A') << 32 | 'V'] = -2;
    return a;
}

// The box spans x 100 to 400 and y 200 to 260, with y growing upward; align is -1 for left, 0 for
// centre and 1 for right.
UiItem text(std::string s, int align, float fontPx = 20) {
    UiItem u;
    u.kind = UiItem::Kind::Text;
    u.x = 100;
    u.y = 200;
    u.w = 300;
    u.h = 60;
    u.text = std::move(s);
    u.fontPx = fontPx;
    u.align = align;
    return u;
}

float minX(const std::vector<UiVertex>& v) {
    // With no vertices the huge start value is returned, so a comparison with a real position
    // fails.
    float m = 1e9f;
    for (auto& x : v) m = std::min(m, x.pos[0]);
    return m;
}
float maxX(const std::vector<UiVertex>& v) {
    float m = -1e9f;
    for (auto& x : v) m = std::max(m, x.pos[0]);
    return m;
}

TEST(TextLayout, AlignsWithinItsBox) {
    FontAtlas a = fakeAtlas();
    struct Case { int align; float firstPen; };
    // "ABC" is 36 wide: pen starts at 100 (left), 100 + (300 - 36) / 2 (centre), 400 - 36 (right).
    for (Case c : {Case{-1, 100}, Case{0, 232}, Case{1, 364}}) {
        std::vector<UiVertex> v;
        layoutUi({text("ABC", c.align)}, a, v);
        // Three glyphs, each a quad of two triangles with six vertices.
        ASSERT_EQ(v.size(), 18u);
        EXPECT_FLOAT_EQ(minX(v), c.firstPen + 1) << c.align;
        // The third pen is two advances on (24); the quad starts 1 right of it and is 10 wide. The
        // unused rest of the last advance counts for alignment but is not drawn.
        EXPECT_FLOAT_EQ(maxX(v), c.firstPen + 24 + 1 + 10) << c.align;
    }
}

TEST(TextLayout, ScalesKernsAndCentresLinesVertically) {
    FontAtlas a = fakeAtlas();
    std::vector<UiVertex> v;
    layoutUi({text("AV", -1, 40)}, a, v);  // twice the bake size
    ASSERT_EQ(v.size(), 12u);
    // Vertices 0 and 6 are the same corner of the two quads, so their distance is the kerned
    // advance alone, 20 px after scaling.
    EXPECT_FLOAT_EQ(v[6].pos[0] - v[0].pos[0], (12 - 2) * 2.f);
    // One line of 20 px (ascent 16 - descent -4) at scale 2 = 40 px, centred in the
    // 60 px box: its baseline sits 10 + 8 px above the box bottom, and a glyph's top
    // 15 * 2 above that.
    float top = -1e9f;
    for (auto& x : v) top = std::max(top, x.pos[1]);
    EXPECT_FLOAT_EQ(top, 200 + 10 + 8 + 30);

    v.clear();
    layoutUi({text("A\nB", -1)}, a, v);
    // The line break itself yields no vertices.
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].pos[1] - v[6].pos[1], 22.f) << "the second line sits one line height lower";
    EXPECT_EQ(v[0].pos[0], v[6].pos[0]);
}

TEST(TextLayout, SpacesAdvanceUnknownGlyphsShowAsQuestionMarks) {
    FontAtlas a = fakeAtlas();
    std::vector<UiVertex> v;
    layoutUi({text("A B", -1)}, a, v);
    EXPECT_EQ(v.size(), 12u) << "a space draws nothing";
    EXPECT_FLOAT_EQ(v[6].pos[0] - v[0].pos[0], 24.f);
    // The three bytes are one character, so the width is one advance and not three.
    EXPECT_FLOAT_EQ(textWidth(a, "\xE2\x98\x83", 20), 12.f) << "a snowman the font lacks is as wide as '?'";
    // The widest line decides: four advances of 12, not the sum over both lines.
    EXPECT_FLOAT_EQ(textWidth(a, "AB\nABCD", 20), 48.f);
}

TEST(TextLayout, RectsFillFromTheLeftAndUseTheSolidTexel) {
    FontAtlas a = fakeAtlas();
    UiItem r;
    r.x = 10;
    r.y = 20;
    r.w = 200;
    r.h = 30;
    // A quarter of 200 is 50, so the bar runs from x = 10 to 60.
    r.fill = 0.25f;
    r.color = {1, 0, 0, 0.5f};
    std::vector<UiVertex> v;
    UiItem empty = r;
    empty.fill = 0;
    layoutUi({r, empty}, a, v);
    // Six vertices for both items together: the one with fill 0 adds none.
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(minX(v), 10);
    EXPECT_FLOAT_EQ(maxX(v), 60);
    for (auto& x : v) {
        EXPECT_EQ(x.uv[0], a.solidU);
        EXPECT_EQ(x.outline, 0.f);
        EXPECT_EQ(x.color[3], 0.5f);
    }
}

TEST(Utf8, DecodesAndSurvivesBrokenBytes) {
    struct Case { std::string in; std::u32string out; };
    // A byte that can't be decoded becomes one U+FFFD and decoding resumes at the very next byte,
    // so a cut-off sequence of two bytes gives two marks and the "(" after a lone lead byte
    // survives. The literal "a\xFF" is split from "b" because b would otherwise be read as another
    // hex digit.
    const Case cases[] = {
        {"SCORE: 10", U"SCORE: 10"},
        {"\xC3\xA9t\xC3\xA9", U"\u00E9t\u00E9"},
        {"\xE2\x98\x85", U"\u2605"},
        {"\xF0\x9F\x9A\x80", U"\U0001F680"},
        {"a\xFF" "b", U"a\uFFFD" "b"},
        {"\xE2\x98", U"\uFFFD\uFFFD"},
        {"\xC3(", U"\uFFFD("},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.in), c.out) << c.in;
}

TEST(FontPath, GivenFileWinsAndAMissingOneIsAClearError) {
    FontLookup missing = findFont("/no/such/font.ttf");
    EXPECT_TRUE(missing.path.empty());
    // The message has to name both the path that failed and the option that sets it.
    EXPECT_NE(missing.error.find("/no/such/font.ttf"), std::string::npos);
    EXPECT_NE(missing.error.find("--font"), std::string::npos);

    std::string p = std::string(SKY_BINARY_DIR) + "/some-font.ttf";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // findFont looks for it.
    std::ofstream(p) << "not really a font, but readable";
    EXPECT_EQ(findFont(p).path, p);
}

TEST(FontPath, FindsTheDebianFontOnThisMachine) {
    // fonts-dejavu-core is one of the packages the build installs.
    FontLookup f = findFont("");
    EXPECT_TRUE(f.error.empty()) << f.error;
    // An empty request falls back to the standard paths, and the first of them must be the match;
    // a font found further down the list fails here.
    EXPECT_EQ(f.path, standardFontPaths().front());
}

}  // namespace
