// The UI font through FreeType: glyphs baked as texts need them, the signed
// distance convention the text shader reads, and fonts that cannot be loaded.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "../support/files.h"
#include "platform/render/font_path.h"
#include "platform/render/gl/font_atlas.h"

using namespace sky::render;
using sky::test::slurp;
using sky::test::writeTemp;

namespace {

std::string gameFont() { return findFont("").path; }

std::unique_ptr<GlyphAtlas> openGameFontOrFail() {
    std::string error;
    auto font = GlyphAtlas::open(gameFont(), error);
    EXPECT_NE(font, nullptr) << error;
    return font;
}

// A glyph's pixels, read back through its atlas coordinates.
std::vector<uint8_t> pixelsOf(const FontAtlas& a, const Glyph& g) {
    int x0 = int(g.u0 * float(a.width) + 0.5f), y0 = int(g.v0 * float(a.height) + 0.5f);
    std::vector<uint8_t> out;
    for (int y = 0; y < int(g.height); ++y)
        for (int x = 0; x < int(g.width); ++x) out.push_back(a.pixels[size_t(y0 + y) * size_t(a.width) + size_t(x0 + x)]);
    return out;
}

TEST(GlyphAtlas, BakesOnlyTheGlyphsTextsNeedAndEachOnce) {
    auto font = openGameFontOrFail();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->atlas().glyphs.size(), 2u);  // the space and '?', which stands in for what is missing
    EXPECT_TRUE(font->need("BEST: 120"));
    for (char c : std::string("BEST: 120")) EXPECT_TRUE(font->atlas().glyphs.count(uint32_t(c))) << c;
    EXPECT_EQ(font->atlas().glyphs.count('Z'), 0u);
    EXPECT_FALSE(font->need("BEST: 210"));  // nothing new, nothing to upload
    UiItem rect, text;
    text.kind = UiItem::Kind::Text;
    text.text = "Z\nz";
    EXPECT_TRUE(font->need({rect, text}));
    EXPECT_TRUE(font->atlas().glyphs.count('Z') && font->atlas().glyphs.count('z'));
    EXPECT_EQ(font->atlas().glyphs.count('\n'), 0u);
}

TEST(GlyphAtlas, KeepsTheLayoutsSizesAndTheDistanceConvention) {
    auto font = openGameFontOrFail();
    ASSERT_TRUE(font);
    font->need("IAV");
    const FontAtlas& a = font->atlas();
    // Ascender to descender is the bake size, as the layout assumes.
    EXPECT_NEAR(a.ascent - a.descent, a.bakePx, 0.01f);
    EXPECT_GT(a.ascent, 0.f);
    EXPECT_LT(a.descent, 0.f);
    EXPECT_EQ(a.sdfSpread, 8.f);
    // A bold 'I' is a bar: its middle is inside the outline (above 128), the
    // corners of its padded bitmap are a spread away outside (near 0).
    const Glyph& g = a.glyphs.at('I');
    std::vector<uint8_t> px = pixelsOf(a, g);
    int w = int(g.width), h = int(g.height);
    ASSERT_GT(w, 16);
    ASSERT_GT(h, 30);
    EXPECT_GT(px[size_t(h / 2) * size_t(w) + size_t(w / 2)], 160);
    EXPECT_LT(px[0], 20);
    EXPECT_LT(px[size_t(h - 1) * size_t(w) + size_t(w - 1)], 20);
    EXPECT_GT(g.advance, 10.f);
    EXPECT_GT(g.top, 30.f);  // the top of the bitmap stands above the baseline
    // The pair the old fixed atlas kerned still is.
    EXPECT_LT(a.kern('A', 'V'), 0.f);
    // The solid patch for the rects is still fully inside.
    EXPECT_EQ(a.pixels[size_t(a.solidV * float(a.height)) * size_t(a.width) + size_t(a.solidU * float(a.width))], 255);
}

TEST(GlyphAtlas, GrowsWithoutMovingWhatItHolds) {
    auto font = openGameFontOrFail();
    ASSERT_TRUE(font);
    font->need("SCORE0123456789");
    const int firstHeight = font->atlas().height;
    std::map<uint32_t, std::vector<uint8_t>> before;
    for (char c : std::string("SCORE0123456789?")) before[uint32_t(c)] = pixelsOf(font->atlas(), font->atlas().glyphs.at(uint32_t(c)));
    // Latin, Greek and Cyrillic: hundreds of glyphs, far more than the first rows hold.
    std::string many;
    for (uint32_t cp = 0x20; cp < 0x500; ++cp) {
        if (cp >= 0x80 && cp < 0xA0) continue;
        if (cp < 0x80) many += char(cp);
        else many += char(0xC0 | (cp >> 6)), many += char(0x80 | (cp & 0x3F));
    }
    EXPECT_TRUE(font->need(many));
    EXPECT_GT(font->atlas().height, firstHeight);
    EXPECT_GT(font->atlas().glyphs.size(), 400u);
    for (const auto& [cp, px] : before)
        EXPECT_EQ(pixelsOf(font->atlas(), font->atlas().glyphs.at(cp)), px) << char(cp);
}

TEST(GlyphAtlas, AGlyphTheFontLacksDrawsAsAQuestionMark) {
    auto font = openGameFontOrFail();
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->need("\xF0\x9F\x9A\x80"));  // a rocket: not in the font
    EXPECT_FALSE(font->need("\xF0\x9F\x9A\x80"));  // and not tried again
    EXPECT_EQ(font->atlas().glyph(0x1F680), font->atlas().glyph('?'));
    EXPECT_NE(font->atlas().glyph('?'), nullptr);
}

TEST(GlyphAtlas, AFixedAtlasHoldsEveryGlyphTheGameUses) {
    FontAtlas a;
    std::string error;
    ASSERT_TRUE(bakeFontAtlas(gameFont(), a, error)) << error;
    EXPECT_GT(a.glyphs.size(), 180u);
    for (uint32_t c = 32; c < 127; ++c) EXPECT_TRUE(a.glyphs.count(c)) << char(c);
}

// Files FreeType must refuse, each with one line naming it.
TEST(GlyphAtlas, FontsFreeTypeCannotLoadAreRefusedNamingTheFile) {
    const std::string real = slurp(gameFont());
    ASSERT_GT(real.size(), 10000u);
    std::string scrambled = real.substr(0, 200);
    for (size_t i = 12; i < scrambled.size(); ++i) scrambled[i] = char(scrambled[i] * 31 + 7);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty.ttf", ""},
        {"text.ttf", "not a font at all, just some words in a file\n"},
        {"header_only.ttf", real.substr(0, 12)},
        {"scrambled_tables.ttf", scrambled},
        {"bitmap.pcf", std::string("\x01" "fcp", 4) + std::string(64, '\0')},
    };
    for (const Case& c : cases) {
        std::string path = writeTemp(c.name, c.bytes);
        std::string error;
        EXPECT_EQ(GlyphAtlas::open(path, error), nullptr) << c.name;
        EXPECT_NE(error.find("'" + path + "'"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(GlyphAtlas::open("/no/such/font.ttf", error), nullptr);
    EXPECT_NE(error.find("/no/such/font.ttf"), std::string::npos) << error;

    // Not a file to map: refused before FreeType sees it, a FIFO without
    // waiting for a writer, and a huge file without reading it.
    namespace fs = std::filesystem;
    const std::string dir = ::testing::TempDir() + "font_dir.ttf", fifo = ::testing::TempDir() + "font_fifo.ttf";
    fs::create_directories(dir);
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = writeTemp("huge.ttf", real);
    fs::resize_file(huge, (64u << 20) + 1);  // sparse: no disk
    const std::pair<std::string, const char*> refused[] = {
        {dir, "is not a regular file"}, {fifo, "is not a regular file"}, {huge, "is larger than"}};
    for (const auto& [path, why] : refused) {
        error.clear();
        EXPECT_EQ(GlyphAtlas::open(path, error), nullptr) << path;
        EXPECT_NE(error.find("'" + path + "' " + why), std::string::npos) << error;
    }
    fs::remove(fifo);
    fs::remove(huge);
}

// Damage past the header: FreeType either refuses the file or loads what it can;
// baking from it never crashes and never writes outside the atlas.
TEST(GlyphAtlas, DamagedFontTablesNeverCrashTheBake) {
    const std::string real = slurp(gameFont());
    for (size_t cut : {size_t(1000), size_t(20000), real.size() / 2}) {
        for (int flip = 0; flip < 2; ++flip) {
            std::string bytes = real.substr(0, cut) + (flip ? std::string() : real.substr(cut + 1000));
            for (size_t i = cut / 3; i < bytes.size(); i += 997) bytes[i] = char(~bytes[i]);
            std::string path = writeTemp("damaged.ttf", bytes), error;
            if (auto font = GlyphAtlas::open(path, error)) {
                font->need("SCORE: 0123456789 BEST STREAK AV");
                EXPECT_EQ(font->atlas().pixels.size(), size_t(font->atlas().width) * size_t(font->atlas().height));
            } else {
                EXPECT_NE(error.find(path), std::string::npos) << error;
            }
        }
    }
}

TEST(GlyphAtlas, TheNextFontFoundServesWhenOneIsRefused) {
    std::string bad = writeTemp("refused.ttf", "no font here");
    std::ostringstream warnings;
    std::string error;
    auto font = openFirstFont({bad, gameFont()}, warnings, error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_EQ(font->path(), gameFont());
    const std::string w = warnings.str();
    EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 1) << w;
    EXPECT_NE(warnings.str().find("'" + bad + "'"), std::string::npos) << warnings.str();
    // The same through the game's own lookup, with --font naming the bad file.
    std::ostringstream w2;
    auto viaOption = openGameFont(bad, w2, error);
    ASSERT_NE(viaOption, nullptr) << error;
    EXPECT_NE(viaOption->path(), bad);
    EXPECT_NE(w2.str().find(bad), std::string::npos);
    // Nothing loadable at all: an error, no font.
    std::ostringstream w3;
    EXPECT_EQ(openFirstFont({bad}, w3, error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
