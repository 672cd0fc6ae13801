// Draws the busy showcase frame with the real GL renderer (offscreen, Mesa's
// software rasteriser) and checks what a person would see on it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/render/font_path.h"
#include "platform/render/frame_prep.h"
#include "platform/render/gl/font_atlas.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/showcase.h"
#include "platform/render/sprites.h"
#include "platform/render/view_math.h"
#include "platform/sdl/gl_window.h"

using namespace sky;
using namespace sky::render;

namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    // (x, y) in play-area pixels with y up, as the screen conversions give them.
    const uint8_t* at(int x, int y) const { return &px[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4]; }
    float luma(int x, int y) const {
        const uint8_t* p = at(x, y);
        return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
    }
    // Brightest luma in a square around (x, y).
    float peak(int x, int y, int r) const {
        float best = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                int px_ = std::clamp(x + dx, 0, w - 1), py = std::clamp(y + dy, 0, h - 1);
                best = std::max(best, luma(px_, py));
            }
        return best;
    }
};

class ShowcaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sdl::useOffscreenSoftwareGl();
        std::string error;
        window_ = sdl::GlWindow::open({.vsync = false, .hidden = true}, error).release();
        ASSERT_NE(window_, nullptr) << error;
        renderer_ = GlRenderer::create(error).release();
        ASSERT_NE(renderer_, nullptr) << error;
        FontLookup font = findFont("");
        ASSERT_TRUE(font.error.empty()) << font.error;
        FontAtlas atlas;
        ASSERT_TRUE(bakeFontAtlas(font.path, atlas, error)) << error;
        renderer_->setFont(atlas);
        int w = 0, h = 0;
        window_->drawableSize(w, h);
        renderer_->setWindowSize(w, h);
    }
    static void TearDownTestSuite() {
        delete renderer_;
        delete window_;
    }

    static Image draw(const RenderFrame& f, const std::string& png) {
        renderer_->draw(f);
        Image img{renderer_->playArea().width, renderer_->playArea().height, renderer_->readPlayArea()};
        window_->swap();
        std::filesystem::create_directories(std::string(SKY_BINARY_DIR) + "/screenshots");
        writePng(std::string(SKY_BINARY_DIR) + "/screenshots/" + png, img.w, img.h, img.px);
        return img;
    }

    static inline sdl::GlWindow* window_ = nullptr;
    static inline GlRenderer* renderer_ = nullptr;
};

TEST_F(ShowcaseTest, HeavyFrameDrawsInAFewCallsAndShowsTheShipAndBullets) {
    RenderFrame f = makeShowcaseFrame({}, true);
    Image img = draw(f, "showcase_post.png");
    // A call per batch, the bloom's passes and one per run of a kind of HUD item.
    EXPECT_LE(renderer_->lastStats().drawCalls, 22);
    // Every item in view is drawn, those wholly outside it are not.
    const Mat4 viewProj = projectionMatrix(f.camera, renderer_->screen()) * viewMatrix(f.camera);
    int inside = 0;
    for (const DrawItem& it : f.items) inside += inView(viewProj, it.model) ? 1 : 0;
    EXPECT_LT(inside, int(f.items.size())) << "some bullets have flown past the top";
    EXPECT_GT(inside, int(f.items.size()) * 3 / 4);
    EXPECT_EQ(renderer_->lastStats().instances, inside);

    Vec3 ship = worldToScreen(f.camera, renderer_->screen(), kShowcaseShipPos);
    EXPECT_GT(img.peak(int(ship.x), int(ship.y), 4), 120) << "the ship should stand out at its place";
}

// The bloom of forty cubes and two thousand bullets piled up must not wash the
// cubes out to pastel and white: a player tells a cube's colour at a glance.
TEST_F(ShowcaseTest, ACrowdOfGlowingCubesKeepsItsColours) {
    RenderFrame f = makeShowcaseFrame({}, true);
    Image img = draw(f, "showcase_post.png");
    std::vector<float> saturation;
    for (const DrawItem& it : f.items) {
        if (it.mesh != MeshKind::Cube) continue;
        Vec3 p = worldToScreen(f.camera, renderer_->screen(), it.model.transformPoint({0, 0, 0}));
        if (p.x < 3 || p.y < 3 || p.x >= float(img.w - 3) || p.y >= float(img.h - 3)) continue;
        float sum[3] = {};
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                for (int c = 0; c < 3; ++c) sum[c] += img.at(int(p.x) + dx, int(p.y) + dy)[c];
        float hi = std::max({sum[0], sum[1], sum[2]}), lo = std::min({sum[0], sum[1], sum[2]});
        saturation.push_back(hi > 0 ? (hi - lo) / hi : 0);
    }
    ASSERT_GE(saturation.size(), 30u);
    std::sort(saturation.begin(), saturation.end());
    // Bullets and debris cross some cubes; most must still show their hue.
    EXPECT_GT(saturation[saturation.size() / 2], 0.3f) << "median saturation of the cubes' middles";
    EXPECT_GT(saturation[saturation.size() / 4], 0.2f);
}

TEST_F(ShowcaseTest, LowGraphicsDrawsStraightAndDiffersFromGood) {
    Image good = draw(makeShowcaseFrame({}, true), "showcase_post.png");
    Image low = draw(makeShowcaseFrame({}, false), "showcase_flat.png");
    EXPECT_LE(renderer_->lastStats().drawCalls, 12) << "no bloom passes";
    ASSERT_EQ(good.px.size(), low.px.size());
    double diff = 0;
    for (size_t i = 0; i < good.px.size(); i += 4) diff += std::abs(int(good.px[i + 1]) - int(low.px[i + 1]));
    EXPECT_GT(diff / double(good.px.size() / 4), 8.0) << "mean difference of green, 0..255";
    // The HUD text is drawn the same either way, over the top.
    EXPECT_GT(low.peak(270, 910, 30), 200);
}
// A scene that stands still (the menu) is shown again from the kept targets
// instead of drawn and bloomed anew; any change to it, or to the text over it,
// shows at once. Low graphics keeps its scene the same way, and a change of
// setting draws anew.
TEST_F(ShowcaseTest, AStillSceneIsShownAgainAndAnyChangeIsDrawn) {
    RenderFrame f = makeShowcaseFrame({.bullets = 200}, true);
    Image first = draw(f, "still_1.png");
    EXPECT_FALSE(renderer_->lastStats().sceneKept);
    Image again = draw(f, "still_2.png");
    EXPECT_TRUE(renderer_->lastStats().sceneKept);
    EXPECT_EQ(again.px, first.px);

    RenderFrame text = f;
    text.ui[0].text = "SCORE: 99999";
    Image texted = draw(text, "still_text.png");
    EXPECT_TRUE(renderer_->lastStats().sceneKept) << "only the text changed";
    EXPECT_NE(texted.px, first.px);

    struct Change { const char* what; void (*apply)(RenderFrame&); };
    const Change changes[] = {
        {"a cube moved", [](RenderFrame& g) {
             for (DrawItem& it : g.items)
                 if (it.mesh == MeshKind::Cube) { it.model.m[12] += 0.5f; break; }
         }},
        {"the camera moved", [](RenderFrame& g) { g.camera.position.y += 0.2f; }},
        {"the background changed", [](RenderFrame& g) { g.camera.background.g += 0.1f; }},
        {"a trail aged", [](RenderFrame& g) { g.trails[0].points.back().age += 0.1f; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        draw(f, "still_1.png");
        RenderFrame g = f;
        c.apply(g);
        Image changed = draw(g, "still_changed.png");
        EXPECT_FALSE(renderer_->lastStats().sceneKept);
        EXPECT_NE(changed.px, first.px);
    }

    RenderFrame low = makeShowcaseFrame({.bullets = 200}, false);
    Image lowFirst = draw(low, "still_low.png");
    EXPECT_FALSE(renderer_->lastStats().sceneKept) << "from good to low";
    Image lowAgain = draw(low, "still_low.png");
    EXPECT_TRUE(renderer_->lastStats().sceneKept);
    EXPECT_EQ(lowAgain.px, lowFirst.px);
    EXPECT_NE(lowFirst.px, first.px);
    Image goodAgain = draw(f, "still_1.png");
    EXPECT_FALSE(renderer_->lastStats().sceneKept) << "from low to good";
    EXPECT_EQ(goodAgain.px, first.px);
}

// A 200-pixel item in the middle of the play area, filled to `fill`.
UiItem centredItem(UiItem::Kind kind, float fill, const PlayArea& a) {
    UiItem it;
    it.kind = kind;
    it.sprite = spriteIndex("circle");
    it.x = float(a.width) / 2 - 100, it.y = float(a.height) / 2 - 100, it.w = 200, it.h = 200;
    it.radius = 20;
    it.fill = fill;
    return it;
}

// A radial fill drains clockwise from the top: a quarter shows only the top right
// quarter of the item, for a rounded rect and for an icon alike. Fills are drawn
// by their own shader builds, made when first needed.
TEST_F(ShowcaseTest, ARadialFillShowsOnlyItsSweep) {
    struct Case { const char* what; UiItem::Kind kind; };
    for (const Case& c : {Case{"rect", UiItem::Kind::Rect}, Case{"icon", UiItem::Kind::Sprite}}) {
        SCOPED_TRACE(c.what);
        RenderFrame f;
        const PlayArea a = renderer_->playArea();
        UiItem it = centredItem(c.kind, 0.25f, a);
        it.radialFill = true;
        f.ui.push_back(it);
        Image img = draw(f, std::string("radial_") + c.what + ".png");
        const int cx = a.width / 2, cy = a.height / 2;
        EXPECT_GT(img.luma(cx + 40, cy + 40), 200) << "top right";
        EXPECT_LT(img.luma(cx - 40, cy + 40), 30) << "top left";
        EXPECT_LT(img.luma(cx + 40, cy - 40), 30) << "bottom right";
        EXPECT_LT(img.luma(cx - 40, cy - 40), 30) << "bottom left";
    }
}

// A fill from the left (a health bar's, a slider's) shows its item up to the cut
// and nothing past it, the cut sharp to a pixel, for a rounded rect and an icon.
TEST_F(ShowcaseTest, AFillFromTheLeftShowsTheItemUpToItsCut) {
    struct Case { const char* what; UiItem::Kind kind; float fill; };
    for (const Case& c : {Case{"rect", UiItem::Kind::Rect, 0.3f}, Case{"icon", UiItem::Kind::Sprite, 0.3f},
                          Case{"rect", UiItem::Kind::Rect, 0.65f}, Case{"icon", UiItem::Kind::Sprite, 0.65f}}) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.fill));
        RenderFrame f;
        const PlayArea a = renderer_->playArea();
        const UiItem it = centredItem(c.kind, c.fill, a);
        f.ui.push_back(it);
        Image img = draw(f, std::string("fill_") + c.what + ".png");
        const int cut = int(it.x + it.w * c.fill), cy = a.height / 2;
        EXPECT_GT(img.luma(cut - 2, cy), 200) << "just inside the cut";
        EXPECT_GT(img.luma(cut - 15, cy), 200);
        EXPECT_LT(img.luma(cut + 1, cy), 30) << "just past the cut";
        EXPECT_LT(img.luma(cut + 40, cy), 30);
    }
}

// A window that is not 9:16 keeps the play area whole and centred, the camera's
// background colour filling the rest.
TEST(WindowShape, PlayAreaIsCentredAndTheMarginsShowTheBackground) {
    sdl::useOffscreenSoftwareGl();
    std::string error;
    auto window = sdl::GlWindow::open({.width = 900, .height = 800, .vsync = false, .hidden = true}, error);
    ASSERT_NE(window, nullptr) << error;
    auto renderer = GlRenderer::create(error);
    ASSERT_NE(renderer, nullptr) << error;
    int w = 0, h = 0;
    window->drawableSize(w, h);
    ASSERT_EQ(w, 900);
    renderer->setWindowSize(w, h);
    PlayArea a = renderer->playArea();
    EXPECT_EQ(a.height, 800);
    EXPECT_EQ(a.width, 450);
    EXPECT_EQ(a.x, 225);
    for (bool post : {true, false}) {
        RenderFrame f = makeShowcaseFrame({}, post);
        f.camera.background = {0.2f, 0.4f, 0.6f, 1};
        renderer->draw(f);
        std::vector<uint8_t> px = renderer->readWindow();
        window->swap();
        auto at = [&](int x, int y) { return &px[(size_t(y) * size_t(w) + size_t(x)) * 4]; };
        for (int x : {5, 100, 220, 680, 890}) {
            const uint8_t* p = at(x, 400);
            EXPECT_NEAR(p[0], 51, 2) << x;
            EXPECT_NEAR(p[1], 102, 2) << x;
            EXPECT_NEAR(p[2], 153, 2) << x;
        }
        // Inside the play area the scene is drawn: the bullets fan out above the ship.
        int bright = 0;
        for (int x = 230; x < 670; ++x) bright += at(x, 400)[0] > 200 ? 1 : 0;
        EXPECT_GT(bright, 10) << post;
    }
}

}  // namespace
