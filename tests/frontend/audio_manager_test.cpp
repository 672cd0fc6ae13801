/*
 * Checks which sounds the audio manager sends to the output device, and how its sound and music
 * switches hold across scene changes. A recording device takes the place of real output and lists
 * the clips in the order played, so a test clears the list before the part it wants to look at.
 * The manager is reached through a static instance that outlives a scene, while scenes 0 and 1
 * both bring a copy that has to give way to it.
 */
#include <gtest/gtest.h>

#include <set>

#include "frontend/audio_manager.h"
#include "platform/audio/output.h"
#include "../support/recording_audio.h"
#include "platform/data/game_data.h"

using namespace sky;

namespace {
using Recorder = test::RecordingAudio;

struct Audio : ::testing::Test {
    Engine e;
    // The engine takes the recorder over; this reference stays usable as long as the engine lives,
    // which is why e is declared first.
    Recorder& out = e.install(std::make_unique<Recorder>());
    data::GameData d{e};
    void SetUp() override {
        // The static instance outlives the engine of the test before, so it is cleared before a
        // scene brings a new manager.
        AudioManager::instance = nullptr;
        d.loadFolder(data::defaultDataDir());
        e.setSceneSource(&d);
        e.loadSceneNow(1);
        // The first frame runs the start hooks, and with them the music begins.
        e.frame(1.f / 60);
    }
    AudioManager& am() { return *AudioManager::instance; }
};
}  // namespace

TEST_F(Audio, MusicStartsAndEffectsPlayThroughTheSharedSource) {
    EXPECT_EQ(out.played, std::vector<std::string>{"music:music"});
    am().explodeSound();
    am().playHit();
    am().playButtonSound();
    EXPECT_EQ(out.played, (std::vector<std::string>{"music:music", "explosion", "hit", "click"}));
}

TEST_F(Audio, SoundOffSilencesEveryEffectButNotTheMusic) {
    am().toggleSound();
    EXPECT_FALSE(am().Sound());
    // Drops the entry the music left at the start, so that an empty list means no effect got
    // through.
    out.played.clear();
    am().shootSound();
    am().explodeSound();
    am().playHit();
    am().playPowerUp();
    am().enemyShootSound();
    am().playButtonSound();
    EXPECT_TRUE(out.played.empty());
    EXPECT_TRUE(out.musicOn);
    am().toggleSound();  // two toggles: on again, source enabled
    EXPECT_TRUE(am().Sound());
    EXPECT_TRUE(am().source->enabled);
    am().playHit();
    EXPECT_EQ(out.played, std::vector<std::string>{"hit"});
}

TEST_F(Audio, MusicOffStopsItAndOnStartsItAnew) {
    am().toggleMusic();
    EXPECT_FALSE(out.musicOn);
    out.played.clear();
    am().toggleMusic();
    EXPECT_TRUE(out.musicOn);
    EXPECT_EQ(out.played, std::vector<std::string>{"music:music"});
}

TEST_F(Audio, SwitchesSurviveASceneChangeWithOneManager) {
    AudioManager* first = AudioManager::instance.get();
    am().toggleSound();
    am().PP(false);  // writing a property only stores the flag
    EXPECT_FALSE(am().Sound());
    e.loadScene(1);  // a restart: the game scene comes again with its own copy
    // Two frames let the requested load happen and the surplus copy remove itself before the
    // managers are counted.
    e.frame(1.f / 60);
    e.frame(1.f / 60);
    EXPECT_EQ(AudioManager::instance.get(), first);
    EXPECT_EQ(e.findAll<AudioManager>().size(), 1u);
    EXPECT_FALSE(am().Sound());
    EXPECT_FALSE(am().PP());
    EXPECT_TRUE(out.musicOn);  // the copy that removed itself did not stop the music
}

TEST_F(Audio, SwitchedOffSoundAndMusicStayOffThroughTheMenuAndBack) {
    am().toggleSound();
    am().toggleMusic();
    out.played.clear();
    // Both directions matter: the copy in either scene starts with its own switches on and must
    // not pass them to the device.
    for (int scene : {0, 1}) {  // the menu brings its own copy of the manager
        SCOPED_TRACE(scene);
        e.loadScene(scene);
        e.frame(1.f / 60);
        e.frame(1.f / 60);
        EXPECT_EQ(e.findAll<AudioManager>().size(), 1u);
        EXPECT_FALSE(am().Sound());
        EXPECT_FALSE(am().Music());
        EXPECT_FALSE(out.effectsOn);  // no copy's source switched the device back on
        EXPECT_FALSE(out.musicOn);
        am().playButtonSound();
    }
    EXPECT_TRUE(out.played.empty());  // no click, and the music did not start again
    // Music alone is switched back on, so the single new entry is its start; the clicks made while
    // sound was off are not caught up.
    am().toggleMusic();
    EXPECT_EQ(out.played, std::vector<std::string>{"music:music"});
}

TEST_F(Audio, ShotSoundDrawsAnewEachVolley) {
    out.played.clear();
    // The set drops order and repeats. With four equally likely clips, 40 draws miss one of them
    // about 4 times in 100,000.
    for (int i = 0; i < 40; ++i) am().shootSound();
    std::set<std::string> kinds(out.played.begin(), out.played.end());
    EXPECT_EQ(kinds, (std::set<std::string>{"shot", "shot2", "shot3", "shot4"}));
    // With a single clip in the list the draw has one possible result, so five shots give five
    // equal entries.
    am().shoot = {AudioClip{"shot"}};
    out.played.clear();
    for (int i = 0; i < 5; ++i) am().shootSound();
    EXPECT_EQ(out.played, std::vector<std::string>(5, "shot"));
}

TEST(AudioData, AClipNameTheRecipeBookLacksIsRefused) {
    Engine e;
    data::GameData d(e);
    d.setKnownClips({"hit", "music"});
    d.addSceneText(0, R"({"version": 1, "objects": [{"name": "A", "components": [
        {"type": "AudioSource"}, {"type": "AudioManager", "hit": "hitt"}]}]})", "s");
    try {
        // The misspelt name is accepted as text when the scene is added and refused here, when
        // names are looked up. Adding stands outside the try block, so an exception from there
        // would fail the test.
        d.resolve();
        FAIL() << "accepted";
    } catch (const data::DataError& err) {
        EXPECT_NE(std::string(err.what()).find("no sound named \"hitt\""), std::string::npos) << err.what();
    }
}
