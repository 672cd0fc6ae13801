// The front end as a player sees it, drawn by the real GL renderer (offscreen,
// software) from games driven frame by frame in this process: the menu with its
// records, switches and banner, a scene fade caught halfway, and the revive from
// its offer through the rewarded video to the get-ready countdown. The checks are
// the ones a person makes looking at the frame (is it there, where, readable
// against what lies behind it), with tolerances, since colours and passes move
// on; every frame is also written to build/screenshots/front/ to be looked at.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "ads/ad_manager.h"
#include "frontend/audio_manager.h"
#include "game/game_manager.h"
#include "game/scene_loader.h"
#include "hud/gui_script.h"
#include "image.h"
#include "platform/ads/ads.h"
#include "platform/data/game_data.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/render/font_path.h"
#include "platform/render/gl/font_atlas.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/render/render_system.h"
#include "platform/sdl/gl_window.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_text.h"
#include "player/player.h"

using namespace sky;
using namespace sky::render;
using test::Image;

namespace {

// One window and renderer for every test of the file: opening them costs more
// than the frames.
struct Gl {
    std::unique_ptr<sdl::GlWindow> window;
    std::unique_ptr<GlRenderer> renderer;
    FontAtlas atlas;
    std::string error;
    Gl() {
        sdl::useOffscreenSoftwareGl();
        window = sdl::GlWindow::open({.vsync = false, .hidden = true}, error);
        if (!window) return;
        renderer = GlRenderer::create(error);
        if (!renderer) return;
        if (!bakeFontAtlas(findFont("").path, atlas, error)) {
            renderer.reset();
            return;
        }
        renderer->setFont(atlas);
        int w = 0, h = 0;
        window->drawableSize(w, h);
        renderer->setWindowSize(w, h);
    }
    static Gl& get() {
        static Gl gl;
        return gl;
    }
};

// The shipped game from one of its scenes, with records and ads as a test sets
// them before the launch.
struct Game {
    MemoryPrefs store;
    Engine e;
    data::GameData d{e};
    Game(int scene, const std::function<void(MemoryPrefs&)>& records = {}) {
        AudioManager::instance = nullptr;
        AdManager::instance = nullptr;
        SceneLoader::instance = nullptr;
        if (records) records(store);
        e.setPrefs(&store);
        e.setScreen(Gl::get().renderer->screen());
        input::Input::of(e);
        ads::Ads::of(e).setFill(true);  // every ad asked for is found
        d.loadFolder(data::defaultDataDir());
        e.setSceneSource(&d);
        e.loadSceneNow(scene);
        e.frame(1.f / 60);
    }
    void runFor(double seconds) {
        double end = e.time() + seconds - 1e-9;
        while (e.time() < end) e.frame(1.f / 60);
    }
    Image shoot(const std::string& name) {
        GlRenderer& r = *Gl::get().renderer;
        RenderFrame f;
        gatherFrame(e, f);
        r.draw(f);
        Image img{r.playArea().width, r.playArea().height, r.readPlayArea()};
        Gl::get().window->swap();
        const std::string dir = std::string(SKY_BINARY_DIR) + "/screenshots/front";
        std::filesystem::create_directories(dir);
        writePng(dir + "/" + name, img.w, img.h, img.px);
        return img;
    }
    UiBox box(const std::string& path) {
        GameObject* o = nullptr;
        size_t slash = path.find('/');
        GameObject* root = e.findByName(path.substr(0, slash));
        o = root && slash != std::string::npos ? root->findChild(path.substr(slash + 1)) : root;
        UiBox b;
        EXPECT_TRUE(o && UiLayer::of(e).boxOf(*o, b)) << path;
        return b;
    }
};

// The share of a box's pixels that pass a test of their colour.
float share(const Image& img, const UiBox& b, const std::function<bool(Color)>& pass) {
    int n = 0, yes = 0;
    for (int y = int(b.y); y < int(b.y + b.h); ++y)
        for (int x = int(b.x); x < int(b.x + b.w); ++x, ++n) yes += pass(img.at(x, y)) ? 1 : 0;
    return n ? float(yes) / float(n) : 0;
}
float meanLuma(const Image& img, const UiBox& b) {
    float sum = 0;
    int n = 0;
    for (int y = int(b.y); y < int(b.y + b.h); ++y)
        for (int x = int(b.x); x < int(b.x + b.w); ++x, ++n) sum += img.luma(x, y);
    return n ? sum / float(n) : 0;
}
bool light(Color c) { return Image::luma(c) > 0.75f; }
bool dark(Color c) { return Image::luma(c) < 0.3f; }
UiBox around(float cx, float cy, float hw, float hh) { return {cx - hw, cy - hh, hw * 2, hh * 2}; }

void storeRecords(MemoryPrefs& p) {
    p.setInt(records::kBest, 48210);
    p.setInt(records::kStreak, 37);
    p.setInt(records::kGames, 12);
    p.setInt(records::kCubes, 5093);
    p.setInt(records::kPlayed, 1);
    p.setInt(records::kAd, 3);
}

}  // namespace

TEST(FrontScreens, TheMenuShowsTheRecordsTheSwitchesAndTheBanner) {
    ASSERT_TRUE(Gl::get().renderer) << Gl::get().error;
    Game g(0, storeRecords);
    g.runFor(2.5);  // the banner loads and slides in
    ASSERT_TRUE(ads::Ads::of(g.e).bannerVisible());
    Image menu = g.shoot("menu.png");
    const float k = UiLayer::screenScale(g.e.screen());

    // Each record stands where its label is, light digits on the dark scene,
    // with room around them: present and readable.
    Camera* cam = Camera::main(g.e);
    ASSERT_TRUE(cam);
    for (const char* label : {"highScore1", "streak1", "cubes1", "games1"}) {
        SCOPED_TRACE(label);
        GameObject* o = g.e.findByName(label);
        ASSERT_TRUE(o);
        Vec3 at = cam->worldToScreenPoint(o->position());
        UiBox digits = around(at.x, at.y, 60 * k, 18 * k);
        EXPECT_GT(share(menu, digits, light), 0.06f) << "the digits show";
        EXPECT_GT(share(menu, digits, dark), 0.3f) << "on a dark ground";
    }
    // The sound and music switches: a light disc with the dark symbol on it.
    for (const char* sw : {"Canvas/sound/btn_sound", "Canvas/music/btn_music"}) {
        SCOPED_TRACE(sw);
        UiBox b = g.box(sw);
        EXPECT_LT(b.x + b.w / 2 < menu.w / 2 ? b.x : menu.w - b.x - b.w, 60 * k) << "at its side of the screen";
        EXPECT_GT(share(menu, b, light), 0.25f);
        EXPECT_GT(share(menu, b, dark), 0.08f);
    }
    // The banner across the bottom: a light strip with dark writing, over
    // nothing of the menu's own.
    UiBox banner{0, 0, float(menu.w), 96 * k};
    EXPECT_GT(share(menu, banner, light), 0.6f);
    EXPECT_GT(share(menu, {100 * k, 40 * k, 300 * k, 30 * k}, dark), 0.03f) << "its title is written on it";
    UiBox play = g.box("Canvas/btn_endless");
    EXPECT_GT(play.y, banner.h) << "the endless button stays clear of the banner";
    Color c = menu.mean(int(play.cx() - play.w * 0.3f), int(play.cy()), 4);
    EXPECT_GT(c.b, c.r + 0.2f) << "the endless button in its cyan";
}

TEST(FrontScreens, AFadeHalfwayDimsTheMenuByAboutHalfAndThenCoversIt) {
    ASSERT_TRUE(Gl::get().renderer) << Gl::get().error;
    Game g(0);
    g.runFor(2);
    UiBox play = g.box("Canvas/btn_endless");
    UiBox title = g.box("Canvas/txt_title");
    Image before = g.shoot("fade_before.png");
    UiLayer::of(g.e).shownButton("btn_endless")->click();
    g.runFor(0.2);  // half of the fade-out's 0.4 s
    Image half = g.shoot("fade_half.png");
    g.runFor(0.19);
    Image covered = g.shoot("fade_covered.png");
    EXPECT_EQ(g.e.sceneIndex(), 0) << "still the menu under the cover";

    struct Spot { const char* what; UiBox box; };
    const Spot spots[] = {{"the endless button", around(play.cx(), play.cy(), play.w * 0.35f, play.h * 0.35f)},
                          {"the title", title}};
    const float fade = meanLuma(covered, around(play.cx(), play.cy(), 6, 6));
    for (const Spot& s : spots) {
        SCOPED_TRACE(s.what);
        float l0 = meanLuma(before, s.box), lh = meanLuma(half, s.box), l1 = meanLuma(covered, s.box);
        ASSERT_GT(l0 - l1, 0.15f) << "bright before, covered after";
        float done = (l0 - lh) / (l0 - l1);
        EXPECT_GT(done, 0.3f) << "halfway, not at the start";
        EXPECT_LT(done, 0.7f) << "halfway, not at the end";
    }
    EXPECT_LT(fade, 0.12f) << "covered: the dark of the fade";
    EXPECT_LT(share(covered, {0, 0, float(covered.w), float(covered.h)}, [](Color c) { return Image::luma(c) > 0.2f; }),
              0.01f)
        << "nothing shows through the cover";
}

// The revive as the endless scene ships it: the offer, the rewarded video over
// everything, and after the reward the countdown over the cleared field.
TEST(FrontScreens, TheReviveOfferTheRewardedVideoAndTheGetReadyCountdown) {
    ASSERT_TRUE(Gl::get().renderer) << Gl::get().error;
    Game g(1);
    for (int i = 0; i < 600 && !AdManager::instance->rewardedReady(); ++i) g.e.frame(1.f / 60);
    ASSERT_TRUE(AdManager::instance->rewardedReady());
    Player::instance->lives = 1;
    Player::instance->loseLife();
    g.runFor(3.6);
    ASSERT_TRUE(GUIscript::instance->panel_preDeath->activeInHierarchy());
    Image offer = g.shoot("pre_death.png");
    const float k = UiLayer::screenScale(g.e.screen());

    // The offer: its gold revive button on a card darker than it, in the middle.
    UiBox revive = g.box("btn_revive");
    EXPECT_NEAR(revive.cx(), offer.w / 2.f, 40 * k);
    const Color gold{1, 0.83f, 0.32f, 1};
    auto goldish = [&](Color c) { return std::abs(c.r - gold.r) + std::abs(c.g - gold.g) + std::abs(c.b - gold.b) < 0.35f; };
    EXPECT_GT(share(offer, around(revive.cx(), revive.cy(), revive.w * 0.25f, revive.h * 0.25f), goldish), 0.5f);
    EXPECT_LT(Image::luma(offer.mean(int(revive.cx()), int(revive.y + revive.h + 60 * k), 3)), 0.45f)
        << "the card around it is darker";

    // The video: over everything, its seconds counting down at the top left, its
    // close button at the top right.
    UiLayer::of(g.e).shownButton("btn_revive")->click();
    g.runFor(1.2);
    ASSERT_TRUE(ads::Ads::of(g.e).shown().any);
    ASSERT_EQ(ads::Ads::of(g.e).shown().kind, ads::AdKind::Rewarded);
    Image video = g.shoot("rewarded_video.png");
    UiBox picture = g.box("adOverlay/video/picture");
    Color p = video.mean(int(picture.cx() - picture.w * 0.35f), int(picture.cy()), 5);
    EXPECT_GT(p.b, p.g + 0.15f) << "the video's picture fills the middle";
    UiBox top{0, float(video.h) - 130 * k, float(video.w), 130 * k};
    UiBox seconds = g.box("adOverlay/video/timer/seconds");
    EXPECT_LT(seconds.cx(), video.w / 4.f);
    EXPECT_GT(seconds.cy(), top.y);
    EXPECT_GT(share(video, around(seconds.cx(), seconds.cy(), 14 * k, 14 * k), light), 0.1f) << "the seconds are legible";
    UiBox close = g.box("adOverlay/close");
    EXPECT_GT(close.cx(), video.w * 0.75f);
    EXPECT_GT(close.cy(), top.y);
    EXPECT_GT(share(video, close, light), 0.1f) << "the close button shows";
    // The game's score, which the offer let through, does not show through the video.
    UiBox score = g.box("txt_score");
    auto notDark = [](Color c) { return !dark(c); };
    ASSERT_GT(share(offer, score, notDark), 0.02f) << "the score shows around the offer";
    EXPECT_LT(share(video, score, notDark), 0.002f);

    // Watched to its end and closed: the reward revives, the countdown runs.
    ASSERT_TRUE(ads::Ads::of(g.e).watch());
    g.runFor(0.1);
    ASSERT_TRUE(ads::Ads::of(g.e).close());
    g.runFor(1.0);
    ASSERT_TRUE(GameManager::instance->getReady);
    Image ready = g.shoot("get_ready.png");
    UiBox timer = g.box("txt_getReadyTimer");
    UiText* text = g.e.findByName("txt_getReadyTimer")->getComponent<UiText>();
    EXPECT_EQ(text->text, "4");
    EXPECT_NEAR(timer.cx(), ready.w / 2.f, 40 * k) << "in the middle of the screen";
    UiBox digit = around(timer.cx(), timer.cy(), 40 * k, 50 * k);
    EXPECT_GT(share(ready, digit, light), 0.08f) << "a big light digit";
    EXPECT_GT(share(ready, digit, dark), 0.2f) << "on the dark field";
    EXPECT_FALSE(ads::Ads::of(g.e).shown().any) << "the video has gone";
}
