// The revive offer as the endless scene ships it, drawn by the real GL renderer
// (offscreen, software) from a game driven frame by frame in this process, with
// the simulated advertising service finding every video asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "../support/shipped_game.h"
#include "ads/ad_manager.h"
#include "platform/ads/ads.h"
#include "hud/gui_script.h"
#include "platform/render/font_path.h"
#include "platform/render/gl/font_atlas.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/render_system.h"
#include "platform/sdl/gl_window.h"
#include "player/player.h"

using namespace sky;
using namespace sky::render;

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Color at(int x, int y) const {  // y up
        const uint8_t* p = &px[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
        return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
    }
    int near(int x0, int y0, int x1, int y1, Color want, float tolerance) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Color c = at(x, y);
                n += std::abs(c.r - want.r) + std::abs(c.g - want.g) + std::abs(c.b - want.b) < tolerance ? 1 : 0;
            }
        return n;
    }
};

TEST(OfferScreen, TheReviveOfferShowsItsButtonItsDrainingRingAndLaterTheSkip) {
    sdl::useOffscreenSoftwareGl();
    std::string error;
    auto window = sdl::GlWindow::open({.vsync = false, .hidden = true}, error);
    ASSERT_TRUE(window) << error;
    auto renderer = GlRenderer::create(error);
    ASSERT_TRUE(renderer) << error;
    FontAtlas atlas;
    ASSERT_TRUE(bakeFontAtlas(findFont("").path, atlas, error)) << error;
    renderer->setFont(atlas);
    int w = 0, h = 0;
    window->drawableSize(w, h);
    renderer->setWindowSize(w, h);

    test::ShippedGame g;
    g.e.setScreen(renderer->screen());
    // The simulated advertising service finds every ad asked for.
    ads::Ads::of(g.e).setFill(true);
    AdManager::instance->requestRewarded();
    for (int i = 0; i < 600 && !AdManager::instance->rewardedReady(); ++i) g.e.frame(1.f / 60);
    ASSERT_TRUE(AdManager::instance->rewardedReady());
    Player::instance->lives = 1;
    Player::instance->loseLife();
    const double died = g.e.time();
    auto shoot = [&](double until, const std::string& name) {
        until += died;
        while (g.e.time() < until) g.e.frame(1.f / 60);
        RenderFrame f;
        gatherFrame(g.e, f);
        renderer->draw(f);
        Picture p{renderer->playArea().width, renderer->playArea().height, renderer->readPlayArea()};
        window->swap();
        std::filesystem::create_directories(std::string(SKY_BINARY_DIR) + "/screenshots");
        writePng(std::string(SKY_BINARY_DIR) + "/screenshots/" + name, p.w, p.h, p.px);
        return p;
    };
    GUIscript* gui = GUIscript::instance.get();
    ASSERT_TRUE(gui);
    UiBox revive, skip, timer;
    Picture early = shoot(3 + 1.2, "offer_early.png");
    ASSERT_TRUE(UiLayer::of(g.e).boxOf(*g.e.findByName("btn_revive"), revive));
    ASSERT_TRUE(UiLayer::of(g.e).boxOf(*g.e.findByName("btn_skipPreDeath"), skip));
    ASSERT_TRUE(UiLayer::of(g.e).boxOf(*gui->skipTimerImg->gameObject(), timer));
    // The gold revive button in the middle of the card, its ring around it.
    const Color gold{1, 0.83f, 0.32f, 1}, cyan{0.3f, 0.88f, 1, 1};
    EXPECT_GT(early.near(int(revive.cx()) - 40, int(revive.cy()) - 40, int(revive.cx()) + 40, int(revive.cy()) + 40, gold,
                         0.3f),
              2000);
    // The ring sprite's radius: 0.8 of its shape's unit, which is 52/64 of half its box.
    const int ringR = int(timer.w * 0.5f * 52 / 64 * 0.8f);
    int ringTop = early.near(int(revive.cx()) - 10, int(revive.cy()) + ringR - 8, int(revive.cx()) + 10,
                             int(revive.cy()) + ringR + 8, cyan, 0.35f);
    EXPECT_GT(ringTop, 40) << "the ring is full near the start";
    EXPECT_LT(early.near(int(skip.x), int(skip.y), int(skip.x + skip.w), int(skip.y + skip.h), {1, 1, 1, 1}, 0.4f), 30)
        << "no skip button before 2.5 s";

    Picture later = shoot(3 + 6, "offer_later.png");
    // Three quarters gone: what is left runs clockwise from the top to about three
    // o'clock, so the ring stands at half past one and is gone at nine and six.
    auto ringAt = [&](const Picture& p, float deg) {
        float r = float(ringR), a = deg * 3.14159265f / 180;
        int x = int(revive.cx() + r * std::sin(a)), y = int(revive.cy() + r * std::cos(a));
        return p.near(x - 8, y - 8, x + 8, y + 8, cyan, 0.35f);
    };
    EXPECT_GT(ringAt(later, 45), 40);
    EXPECT_LT(ringAt(later, 270), 5);
    EXPECT_LT(ringAt(later, 180), 5);
    EXPECT_GT(ringAt(early, 270), 40) << "still full at 1.2 s";
    EXPECT_GT(later.near(int(skip.x), int(skip.y), int(skip.x + skip.w), int(skip.y + skip.h), {1, 1, 1, 1}, 0.4f), 300)
        << "the skip button came in";
}

}  // namespace
