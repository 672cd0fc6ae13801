/*
 * Drives the main menu as a player would, through button clicks, the back key and the passing of
 * time, in the scene loaded from the game's data. Stored records and the graphics choice come from
 * an in-memory store that a test fills before opening the menu. The sound, music and
 * post-processing flags live in the audio manager instead, which survives a scene change, so the
 * tests compare what the menu shows with both sources. Panel clips and scene changes need time, so
 * frames have to run between an action and the check of its result.
 */
#include <gtest/gtest.h>

#include "ads/ad_manager.h"
#include "frontend/audio_manager.h"
#include "frontend/main_menu.h"
#include "game/scene_loader.h"
#include "platform/ads/ads.h"
#include "platform/data/game_data.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/render/camera.h"
#include "platform/ui/ui_layer.h"

#include <cmath>
#include <optional>

using namespace sky;

namespace {
struct Menu : ::testing::Test {
    Engine e;
    MemoryPrefs store;
    data::GameData d{e};
    void SetUp() override {
        // Without this the manager left by an earlier test would count as the current one and
        // bring its flags along.
        AudioManager::instance = nullptr;
        e.setPrefs(&store);
        input::Input::of(e);
        d.loadFolder(data::defaultDataDir());
        e.setSceneSource(&d);
    }
    void open() {
        // Loading alone does not run the start hooks that fill in labels, marker and switches; the
        // frame after it does. Calling this again gives a fresh menu on the same store.
        e.loadSceneNow(0);
        e.frame(1.f / 60);
    }
    void runFor(double seconds) {
        // The small allowance keeps rounding in the summed time from adding a frame: half a second
        // is 30 frames, not 31.
        double end = e.time() + seconds - 1e-9;
        while (e.time() < end) e.frame(1.f / 60);
    }
    // Looked up on each call, because loading the scene again replaces the menu and an older
    // pointer would no longer hold.
    MainMenu& menu() { return *e.findFirst<MainMenu>(); }
    std::string label(const char* name) { return e.findByName(name)->getComponent<UiWorldText>()->text; }
    // The graphics option the marker sits on.
    std::string marked() {
        // The marker is moved onto the chosen option, so exact equality of positions is enough; a
        // marker left between the two gives "neither".
        Vec3 at = menu().btn_fill->localPosition;
        if (at == menu().btn_good->localPosition) return "good";
        if (at == menu().btn_bad->localPosition) return "low";
        return "neither";
    }
    std::string switchImage(const Ref<UiImage>& img) { return img->sprite.name; }
};
}  // namespace

TEST_F(Menu, ShowsTheStoredRecordsOnItsLabels) {
    struct Case { int best, cubes, streak, games; };
    for (Case c : {Case{0, 0, 0, 0}, Case{420, 77, 9, 3}}) {
        // The first case writes nothing, so its zeros come from missing keys and not from stored
        // zeros.
        if (c.best) {
            store.setInt("best", c.best);
            store.setInt("cubes", c.cubes);
            store.setInt("streak", c.streak);
            store.setInt("games", c.games);
        }
        open();
        EXPECT_EQ(label("highScore1"), std::to_string(c.best));
        EXPECT_EQ(label("cubes1"), std::to_string(c.cubes));
        EXPECT_EQ(label("streak1"), std::to_string(c.streak));
        EXPECT_EQ(label("games1"), std::to_string(c.games));
    }
}

TEST_F(Menu, TheStoredGraphicsSettingPlacesTheMarkerAndSetsTheFlag) {
    struct Case { std::optional<int> stored; bool pp; const char* marker; };
    // The case without a stored value must come first, since the store is kept through the loop
    // and later cases leave a value in it. Missing and 0 mean good graphics; 1, 2 and -1 all mean
    // low.
    for (Case c : {Case{{}, true, "good"}, Case{0, true, "good"}, Case{1, false, "low"}, Case{2, false, "low"},
                   Case{-1, false, "low"}}) {
        if (c.stored) store.setInt("graphics", *c.stored);
        open();
        // 99 only labels the case with no stored value in a failure message.
        EXPECT_EQ(AudioManager::instance->PP(), c.pp) << c.stored.value_or(99);
        EXPECT_EQ(marked(), c.marker) << c.stored.value_or(99);
        EXPECT_EQ(menu().goodGraphics, c.pp);
    }
}

// Low graphics chosen on the settings panel is stored, and the game started next
// runs without post-processing; the menu's own camera keeps its effects.
TEST_F(Menu, LowGraphicsSwitchesOffTheGameCamerasPostProcessing) {
    open();
    UiLayer& ui = UiLayer::of(e);
    EXPECT_EQ(ui.shownButton("btn_bad"), nullptr) << "the panel starts closed";
    ui.shownButton("btn_settings")->click();
    ASSERT_NE(ui.shownButton("btn_bad"), nullptr);
    ui.shownButton("btn_bad")->click();
    EXPECT_EQ(marked(), "low");
    EXPECT_EQ(store.getInt("graphics"), 1);
    EXPECT_TRUE(e.findFirst<PostProcessing>()->enabled) << "the menu's look does not change";
    ui.shownButton("btn_closeSettings")->click();
    runFor(0.5);  // the panel's closing clip
    EXPECT_EQ(ui.shownButton("btn_bad"), nullptr);
    ui.shownButton("btn_endless")->click();
    // The change to the game scene is not immediate, so time passes before the index is checked.
    runFor(1.5);
    // Stops the test here if the game did not open, because the next line would then look at the
    // menu's camera, whose effects stay on.
    ASSERT_EQ(e.sceneIndex(), 1);
    EXPECT_FALSE(e.findFirst<PostProcessing>()->enabled);
    EXPECT_FALSE(ads::Ads::of(e).bannerVisible());
}

// The switches show the audio manager's flags, which outlive the menu but not a
// relaunch.
TEST_F(Menu, TheSwitchesFollowTheFlagsAndAreOnAfterARelaunch) {
    open();
    UiLayer& ui = UiLayer::of(e);
    EXPECT_EQ(switchImage(menu().btn_sound), "soundOn");
    EXPECT_EQ(switchImage(menu().btn_music), "musicOn");
    // The clicks go through the menu's buttons, so they test the flag and the picture together.
    ui.shownButton("btn_sound")->click();
    ui.shownButton("btn_music")->click();
    EXPECT_EQ(switchImage(menu().btn_sound), "soundOff");
    EXPECT_EQ(switchImage(menu().btn_music), "musicOff");
    EXPECT_FALSE(AudioManager::instance->Sound());
    e.loadSceneNow(0);  // back to the menu: a fresh menu, the same manager
    e.frame(1.f / 60);
    EXPECT_EQ(switchImage(menu().btn_sound), "soundOff");
    ui.shownButton("btn_sound")->click();
    EXPECT_EQ(switchImage(menu().btn_sound), "soundOn");

    // A new process: the singletons of the first one are gone.
    AudioManager::instance = nullptr;
    SceneLoader::instance = nullptr;
    AdManager::instance = nullptr;
    Engine relaunch;
    // The copy carries the stored records into the second launch. The switches are on again all
    // the same, which shows that their flags are not among the records.
    MemoryPrefs kept = store;
    relaunch.setPrefs(&kept);
    data::GameData d2{relaunch};
    d2.loadFolder(data::defaultDataDir());
    relaunch.setSceneSource(&d2);
    relaunch.loadSceneNow(0);
    relaunch.frame(1.f / 60);
    MainMenu* fresh = relaunch.findFirst<MainMenu>();
    EXPECT_EQ(fresh->btn_sound->sprite.name, "soundOn");
    EXPECT_EQ(fresh->btn_music->sprite.name, "musicOn");
}

TEST_F(Menu, TheBackKeyClosesAnOpenSettingsPanelAndOtherwiseDoesNothing) {
    open();
    input::Input& in = input::Input::of(e);
    in.feedBack();
    // A full second gives a scene change time to happen, if the key had wrongly asked for one.
    runFor(1);
    EXPECT_EQ(e.sceneIndex(), 0) << "the menu is not left";
    menu().openSettings();
    runFor(0.5);
    in.feedBack();
    runFor(0.5);  // the panel's closing clip
    EXPECT_FALSE(menu().panel_settings->activeSelf());
    EXPECT_EQ(e.sceneIndex(), 0);
}

// Opening grows the card in over a darkening backdrop; closing fades both and
// lets the panel go only at the end of its clip. A second close while it is
// closing (the back key pressed twice) leaves nothing behind for the next opening.
TEST_F(Menu, TheSettingsPanelOpensAndClosesThroughItsClips) {
    open();
    GameObject* panel = menu().panel_settings.get();
    UiRect* backdrop = e.findByName("backdrop")->getComponent<UiRect>();
    UiRect* card = e.findByName("card")->getComponent<UiRect>();
    input::Input& in = input::Input::of(e);
    // The second round repeats the first on the same panel, so anything the doubled back key left
    // over would show as a panel that closes early or starts in the wrong state.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        UiLayer::of(e).shownButton("btn_settings")->click();
        // Two frames are enough to start the opening clip but far from its end, so backdrop and
        // card must still be partway.
        e.frame(1.f / 60);
        e.frame(1.f / 60);
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_LT(backdrop->opacity, 0.5f) << "the backdrop darkens in";
        EXPECT_LT(card->scale, 0.95f) << "the card grows in";
        runFor(0.5);
        EXPECT_FLOAT_EQ(backdrop->opacity, 1);
        EXPECT_FLOAT_EQ(card->scale, 1);
        EXPECT_FLOAT_EQ(card->opacity, 1);
        EXPECT_NE(UiLayer::of(e).shownButton("btn_good"), nullptr);
        in.feedBack();
        e.frame(1.f / 60);
        e.frame(1.f / 60);
        in.feedBack();  // again, while it closes
        e.frame(1.f / 60);
        EXPECT_TRUE(panel->activeSelf()) << "still there while it fades";
        EXPECT_LT(card->opacity, 1);
        // Half a second outlasts the closing clip even with the second key press, which must not
        // keep the panel open.
        runFor(0.5);
        EXPECT_FALSE(panel->activeSelf());
    }
    // Opened and closed within one frame (two taps a script makes at once): closed.
    menu().openSettings();
    // No frame runs between opening and closing, so the close arrives before the opening clip has
    // advanced; the later request has to win.
    menu().closeSettings();
    runFor(0.5);
    EXPECT_FALSE(panel->activeSelf());
    menu().openSettings();
    runFor(0.5);
    EXPECT_TRUE(panel->activeSelf()) << "and the next opening is not undone by a stale close";
    EXPECT_FLOAT_EQ(card->opacity, 1);
}

TEST_F(Menu, TheCubeTurnsTenDegreesASecondAboutItsOwnUpAxis) {
    open();
    Quat before = menu().cube1->localRotation;
    runFor(3);
    // Multiplying by the inverse of the earlier rotation leaves just the turn made since,
    // expressed in the cube's own axes, whatever way it was tilted at first.
    Quat turn = before.inverse() * menu().cube1->localRotation;
    Vec3 e2 = turn.rotate({1, 0, 0});
    // A turn by an angle about y takes the x axis to (cos, 0, -sin), so atan2(-z, x) gives the
    // angle back with its sign. Ten degrees a second for 3 s in the negative direction is -30.
    float deg = std::atan2(-e2.z, e2.x) * 180.f / 3.14159265f;
    EXPECT_NEAR(deg, -30, 1.0);
    // The up axis must map onto itself; a turn about any other axis would tilt it and bring y
    // below 1.
    EXPECT_NEAR(turn.rotate({0, 1, 0}).y, 1, 1e-4);
}
