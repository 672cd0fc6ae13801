// The player's effects and music volumes: set on the menu's settings panel by two
// sliders, kept in the records, and a matter apart from the on and off switches.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../prefs/temp_dir.h"
#include "../support/recording_audio.h"
#include "ads/ad_manager.h"
#include "frontend/audio_manager.h"
#include "frontend/main_menu.h"
#include "game/scene_loader.h"
#include "platform/audio/output.h"
#include "platform/data/game_data.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui_layer.h"
#include "platform/ui/ui_slider.h"

using namespace sky;
using input::TouchPhase;

namespace {

// One launch of the game on the menu, with a store the test keeps across launches.
struct Launch {
    Engine e;
    test::RecordingAudio& out = e.install(std::make_unique<test::RecordingAudio>());
    data::GameData d{e};
    std::ostringstream warnings;
    explicit Launch(Prefs& store) {
        AudioManager::instance = nullptr;
        SceneLoader::instance = nullptr;
        AdManager::instance = nullptr;
        e.setPrefs(&store);
        e.setWarnings(&warnings);
        input::Input::of(e);
        d.loadFolder(data::defaultDataDir());
        e.setSceneSource(&d);
        e.loadSceneNow(0);
        e.frame(1.f / 60);
    }
    void runFor(double seconds) {
        double end = e.time() + seconds - 1e-9;
        while (e.time() < end) e.frame(1.f / 60);
    }
    MainMenu& menu() { return *e.findFirst<MainMenu>(); }
    AudioManager& am() { return *AudioManager::instance; }
    void openSettings() {
        UiLayer::of(e).shownButton("btn_settings")->click();
        runFor(0.5);
    }
    // A finger put down on a slider at a fraction of its width, moved to another
    // and lifted there.
    void drag(const Ref<UiSlider>& s, float from, float to) {
        UiBox b;
        ASSERT_TRUE(UiLayer::of(e).boxOf(*s->gameObject(), b));
        input::Input& in = input::Input::of(e);
        in.feedTouch(0, TouchPhase::Began, b.x + b.w * from, b.cy());
        e.frame(1.f / 60);
        in.feedTouch(0, TouchPhase::Moved, b.x + b.w * to, b.cy());
        e.frame(1.f / 60);
        in.feedTouch(0, TouchPhase::Ended, b.x + b.w * to, b.cy());
        e.frame(1.f / 60);
    }
};

}  // namespace

TEST(Volume, TheSlidersSetTheVolumesWhichAreStoredAndShownAfterARelaunch) {
    MemoryPrefs store;
    {
        Launch l(store);
        EXPECT_FLOAT_EQ(l.menu().sld_effects->value, 1) << "a fresh store: full volume";
        EXPECT_FLOAT_EQ(l.menu().sld_music->value, 1);
        EXPECT_FALSE(store.contains(records::kEffectsVolume)) << "showing a volume stores nothing";
        l.openSettings();
        l.drag(l.menu().sld_effects, 0.9f, 0.4f);
        l.drag(l.menu().sld_music, 0.1f, 0.25f);
        EXPECT_NEAR(l.am().effectsVolume, 0.4f, 1e-4f);
        EXPECT_NEAR(l.am().musicVolume, 0.25f, 1e-4f);
        EXPECT_EQ(store.getInt(records::kEffectsVolume), 40);
        EXPECT_EQ(store.getInt(records::kMusicVolume), 25);
        EXPECT_NEAR(l.out.musicVolume, 0.25f, 1e-4f) << "the music is heard at once at its new volume";
        l.am().playButtonSound();
        EXPECT_NEAR(l.out.lastVolume, 0.4f, 1e-4f) << "the click at full scale times the effects volume";
        l.am().playHit();
        EXPECT_NEAR(l.out.lastVolume, 0.25f * 0.4f, 1e-4f);
    }
    Launch again(store);
    EXPECT_NEAR(again.menu().sld_effects->value, 0.4f, 1e-4f);
    EXPECT_NEAR(again.menu().sld_music->value, 0.25f, 1e-4f);
    EXPECT_NEAR(again.out.musicVolume, 0.25f, 1e-4f) << "the music starts at the stored volume";
    EXPECT_TRUE(again.warnings.str().empty()) << again.warnings.str();
}

// The switches keep their meaning at any volume, and a volume is kept while its
// sound is switched off.
TEST(Volume, ASwitchedOffSoundStaysSilentAtAnyVolumeAndKeepsItsVolume) {
    MemoryPrefs store;
    Launch l(store);
    l.openSettings();
    l.menu().toggleSound();
    l.menu().toggleMusic();
    l.out.played.clear();
    l.drag(l.menu().sld_effects, 0.5f, 0.5f);
    l.drag(l.menu().sld_music, 0.7f, 0.7f);
    l.am().playButtonSound();
    l.am().explodeSound();
    EXPECT_TRUE(l.out.played.empty()) << "sound off: silent whatever the volume";
    EXPECT_FALSE(l.out.musicOn) << "a volume does not switch the music back on";
    EXPECT_FALSE(l.am().Sound());
    EXPECT_FALSE(l.am().Music());
    EXPECT_EQ(l.menu().btn_sound->sprite.name, "soundOff");

    l.menu().toggleSound();
    l.menu().toggleMusic();
    EXPECT_TRUE(l.out.musicOn);
    EXPECT_NEAR(l.out.musicVolume, 0.7f, 1e-4f) << "back on at the volume set while off";
    l.am().playButtonSound();
    EXPECT_NEAR(l.out.lastVolume, 0.5f, 1e-4f);
    EXPECT_NEAR(l.menu().sld_effects->value, 0.5f, 1e-4f) << "the switches leave the sliders alone";

    // A volume of nothing is not a switch: the switch still shows on.
    l.drag(l.menu().sld_effects, 0.2f, -1.f);
    EXPECT_EQ(store.getInt(records::kEffectsVolume), 0);
    EXPECT_TRUE(l.am().Sound());
    EXPECT_EQ(l.menu().btn_sound->sprite.name, "soundOn");
}

// A records file edited by hand or written by something else: a volume out of
// range is refused with a message naming it, and the game plays at full volume.
TEST(Volume, AStoredVolumeOutOfRangeIsSetAsideWithAMessage) {
    struct Case { int32_t stored; float want; bool warned; };
    const Case cases[] = {{0, 0, false}, {55, 0.55f, false}, {100, 1, false},
                          {101, 1, true}, {-1, 1, true}, {2147483647, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        MemoryPrefs store;
        store.setInt(records::kEffectsVolume, c.stored);
        store.setInt(records::kMusicVolume, c.stored);
        Launch l(store);
        EXPECT_NEAR(l.am().effectsVolume, c.want, 1e-4f);
        EXPECT_NEAR(l.am().musicVolume, c.want, 1e-4f);
        EXPECT_NEAR(l.menu().sld_music->value, c.want, 1e-4f);
        std::string w = l.warnings.str();
        if (c.warned) {
            EXPECT_NE(w.find("effectsVolume is " + std::to_string(c.stored) + ", not 0..100; using 100"),
                      std::string::npos) << w;
            EXPECT_NE(w.find("musicVolume is "), std::string::npos) << w;
        } else {
            EXPECT_TRUE(w.empty()) << w;
        }
        EXPECT_EQ(store.getInt(records::kEffectsVolume), c.stored) << "nothing is written until the player moves it";
    }
}

// A value of the wrong type in the records file: the file store sets the file
// aside with a message and keeps what it could read; the volume takes its
// default, and the other records survive.
TEST(Volume, AStoredVolumeOfTheWrongTypeFallsBackAndTheRecordsSurvive) {
    test::TempDir dir;
    std::ofstream(dir / "prefs.json") << R"({"values":{"best":321,"musicVolume":"loud","effectsVolume":30},"version":1})";
    std::ostringstream fileWarnings;
    {
        FilePrefs store(dir / "prefs.json", fileWarnings);
        Launch l(store);
        EXPECT_NEAR(l.am().musicVolume, 1, 1e-4f);
        EXPECT_NEAR(l.am().effectsVolume, 0.3f, 1e-4f);
        EXPECT_EQ(l.e.findByName("highScore1")->getComponent<UiWorldText>()->text, "321");
    }
    EXPECT_NE(fileWarnings.str().find("\"musicVolume\""), std::string::npos) << fileWarnings.str();
    EXPECT_TRUE(std::filesystem::exists(dir / "prefs.json.bad-1")) << "the file as it was is kept aside";
}
