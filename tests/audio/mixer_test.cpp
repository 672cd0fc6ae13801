// The two sources as the player hears them: effects overlap, music loops, and a
// switched-off source is silent.
#include <gtest/gtest.h>

#include "platform/audio/mixer.h"
#include "platform/audio/output.h"
#include "platform/core/engine.h"

using namespace sky::audio;

namespace {

std::shared_ptr<const Clip> constant(float v, size_t n) { return std::make_shared<const Clip>(Clip{std::vector<float>(n, v)}); }
std::shared_ptr<const Clip> ramp(size_t n) {
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = float(i) / float(n) * 0.5f;
    return std::make_shared<const Clip>(Clip{s});
}

class MixerTest : public ::testing::Test {
protected:
    MixerTest() : mixer(1000, 3) {
        mixer.setClips({{"a", constant(0.1f, 100)}, {"b", constant(0.2f, 50)}, {"tune", ramp(30)}});
        mixer.setVolumes(1, 1);
    }
    // Left channel of the next `frames` frames.
    std::vector<float> left(int frames) {
        std::vector<float> st(size_t(frames) * 2);
        mixer.mix(st.data(), frames);
        std::vector<float> l(static_cast<size_t>(frames));
        for (size_t i = 0; i < l.size(); ++i) {
            EXPECT_EQ(st[2 * i], st[2 * i + 1]);
            l[i] = st[2 * i];
        }
        return l;
    }
    Mixer mixer;
};

TEST_F(MixerTest, OneShotsOverlapAtTheirVolumesAndEnd) {
    mixer.playOneShot("a", 1);
    mixer.playOneShot("b", 0.5f);
    auto out = left(120);
    EXPECT_FLOAT_EQ(out[0], 0.1f + 0.1f);
    EXPECT_FLOAT_EQ(out[49], 0.1f + 0.1f);
    EXPECT_FLOAT_EQ(out[50], 0.1f);  // b is over
    EXPECT_FLOAT_EQ(out[100], 0.f);  // a is over
    EXPECT_EQ(mixer.playingVoices(), 0);
}

TEST_F(MixerTest, ASourceSwitchedOffIsSilentAndForgetsWhatWasAsked) {
    mixer.playOneShot("a", 1);
    mixer.playMusic("tune");
    mixer.setEffectsOn(false);
    mixer.playOneShot("b", 1);
    auto music = left(10);
    EXPECT_FLOAT_EQ(music[3], 3.f / 30 * 0.5f) << "music plays on with effects off";
    mixer.setMusicOn(false);
    for (float v : left(40)) EXPECT_EQ(v, 0.f);
    mixer.setEffectsOn(true);
    for (float v : left(10)) EXPECT_EQ(v, 0.f) << "nothing asked while off comes back";
    mixer.playOneShot("b", 1);
    EXPECT_FLOAT_EQ(left(1)[0], 0.2f);
}

TEST_F(MixerTest, MusicLoopsAndRestartsFromItsStartWhenSwitchedBackOn) {
    mixer.playMusic("tune");
    auto out = left(70);
    for (int i : {0, 7, 29}) EXPECT_FLOAT_EQ(out[size_t(i)], float(i) / 30 * 0.5f);
    EXPECT_FLOAT_EQ(out[30], 0.f);
    EXPECT_FLOAT_EQ(out[65], 5.f / 30 * 0.5f);
    mixer.setMusicOn(false);
    mixer.setMusicOn(true);
    out = left(3);
    EXPECT_FLOAT_EQ(out[0], 0.f);
    EXPECT_FLOAT_EQ(out[2], 2.f / 30 * 0.5f);
    // Music asked for while off waits for the source to come on.
    mixer.setMusicOn(false);
    mixer.playMusic("tune");
    EXPECT_FALSE(mixer.musicPlaying());
    mixer.setMusicOn(true);
    EXPECT_TRUE(mixer.musicPlaying());
}

// Clips synthesized while the game already runs: what was asked before a clip
// came plays in full from its start when it comes, so the sounds heard do not
// depend on how fast the synthesis was.
TEST(MixerLoading, WhatIsAskedBeforeItsClipComesPlaysWhenItComes) {
    Mixer m(1000, 3);
    m.setVolumes(1, 1);
    m.beginLoading();
    m.playMusic("tune");
    m.playOneShot("a", 1);
    m.playOneShot("never", 1);
    m.playOneShot("b", 1);
    std::vector<float> st(20);
    m.mix(st.data(), 10);
    for (float v : st) EXPECT_EQ(v, 0.f) << "nothing there yet";
    m.addClip("a", constant(0.1f, 100));
    EXPECT_EQ(m.playingVoices(), 1);
    m.setEffectsOn(false);  // forgets the held b as it forgets playing voices
    m.setEffectsOn(true);
    m.addClip("b", constant(0.2f, 50));
    EXPECT_EQ(m.playingVoices(), 0);
    m.addClip("tune", ramp(30));
    EXPECT_TRUE(m.musicPlaying());
    m.mix(st.data(), 10);
    EXPECT_FLOAT_EQ(st[0], 0.f) << "the music from its start";
    EXPECT_FLOAT_EQ(st[6], 3.f / 30 * 0.5f);
    m.finishLoading();
    m.addClip("never", constant(0.3f, 10));
    EXPECT_EQ(m.playingVoices(), 0) << "what named no clip is dropped once all have come";
    m.playOneShot("late", 1);
    m.addClip("late", constant(0.3f, 10));
    EXPECT_EQ(m.playingVoices(), 0) << "after loading an unknown clip plays nothing, as before";
}

TEST_F(MixerTest, UnknownClipsPlayNothing) {
    mixer.playOneShot("nope", 1);
    mixer.playMusic("nope");
    EXPECT_EQ(mixer.playingVoices(), 0);
    EXPECT_FALSE(mixer.musicPlaying());
}

TEST_F(MixerTest, WhenAllVoicesAreBusyTheOneNearestItsEndGivesWay) {
    mixer.playOneShot("a", 1);        // 100 samples
    left(60);                         // a has 40 left
    mixer.playOneShot("a", 1);        // 100 left
    mixer.playOneShot("a", 1);        // 100 left
    mixer.playOneShot("b", 1);        // takes the first a's voice
    EXPECT_EQ(mixer.playingVoices(), 3);
    auto out = left(60);
    EXPECT_FLOAT_EQ(out[45], 0.1f + 0.1f + 0.2f) << "the old a would have ended at 40";
    EXPECT_FLOAT_EQ(out[55], 0.2f);
}

TEST(SoftClip, LeavesNormalLevelsAloneAndNeverPassesFullScale) {
    EXPECT_EQ(softClip(0.5f), 0.5f);
    EXPECT_EQ(softClip(-0.8f), -0.8f);
    float prev = 0;
    for (float x = 0; x < 10; x += 0.05f) {
        float y = softClip(x);
        EXPECT_GE(y, prev);
        EXPECT_LE(y, 1.f);
        EXPECT_FLOAT_EQ(softClip(-x), -y);
        prev = y;
    }
}

TEST(Output, IsSilentUntilABackendIsInstalledInThatEngine) {
    struct Counting final : AudioOut {
        int shots = 0;
        void playOneShot(std::string_view, float) override { ++shots; }
        void playMusic(std::string_view) override {}
        void setEffectsOn(bool) override {}
        void setMusicOn(bool) override {}
    };
    sky::Engine a, b;
    output(a).playOneShot("shot", 1);  // nowhere, and no crash
    EXPECT_NE(dynamic_cast<NullAudio*>(&output(a)), nullptr);
    Counting& device = a.install(std::make_unique<Counting>());
    output(a).playOneShot("shot", 0.25f);
    EXPECT_EQ(&output(a), &device);
    output(b).playOneShot("shot", 1);  // the other engine stays silent
    EXPECT_EQ(device.shots, 1);
    EXPECT_NE(&output(b), &device);
}

}  // namespace
