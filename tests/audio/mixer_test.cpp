// The two sources as the player hears them: effects overlap, music loops, and a
// switched-off source is silent.
#include <gtest/gtest.h>

#include "platform/audio/mixer.h"
#include "platform/audio/output.h"
#include "platform/core/engine.h"

using namespace sky::audio;

namespace {

std::shared_ptr<const Clip> constant(float v, size_t n) {
    return std::make_shared<const Clip>(Clip::fromFloats(std::vector<float>(n, v)));
}
std::shared_ptr<const Clip> ramp(size_t n) {
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = float(i) / float(n) * 0.5f;
    return std::make_shared<const Clip>(Clip::fromFloats(s));
}
// A ramp's value as 16 bits keep it: within half a step of its 0.5 peak.
constexpr float kStep = 0.5f / 32767;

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
    EXPECT_NEAR(music[3], 3.f / 30 * 0.5f, kStep) << "music plays on with effects off";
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
    for (int i : {0, 7, 29}) EXPECT_NEAR(out[size_t(i)], float(i) / 30 * 0.5f, kStep);
    EXPECT_FLOAT_EQ(out[30], 0.f);
    EXPECT_NEAR(out[65], 5.f / 30 * 0.5f, kStep);
    mixer.setMusicOn(false);
    mixer.setMusicOn(true);
    out = left(3);
    EXPECT_FLOAT_EQ(out[0], 0.f);
    EXPECT_NEAR(out[2], 2.f / 30 * 0.5f, kStep);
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
    EXPECT_NEAR(st[6], 3.f / 30 * 0.5f, kStep);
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
    mixer.addClip("c", constant(0.3f, 100));
    mixer.addClip("d", constant(0.05f, 100));
    mixer.playOneShot("a", 1);        // 100 samples
    left(60);                         // a has 40 left
    mixer.playOneShot("c", 1);        // 100 left
    mixer.playOneShot("d", 1);        // 100 left
    mixer.playOneShot("b", 1);        // takes a's voice
    EXPECT_EQ(mixer.playingVoices(), 3);
    auto out = left(60);
    EXPECT_FLOAT_EQ(out[45], 0.3f + 0.05f + 0.2f) << "a would have ended at 40";
    EXPECT_FLOAT_EQ(out[55], 0.3f + 0.05f);
}

// One clip started twice at the same moment (one bullet killing three cubes)
// adds its power, not its amplitude in phase; started apart, the two overlap.
TEST_F(MixerTest, OneClipStartedTwiceAtOnceAddsItsPowerNotItsAmplitude) {
    mixer.playOneShot("a", 1);
    mixer.playOneShot("a", 1);
    EXPECT_EQ(mixer.playingVoices(), 1);
    EXPECT_NEAR(left(1)[0], 0.1f * std::sqrt(2.f), 1e-6f);
    left(20);  // 20 ms later it is a sound of its own
    mixer.playOneShot("a", 0.5f);
    EXPECT_EQ(mixer.playingVoices(), 2);
    EXPECT_NEAR(left(1)[0], 0.1f * std::sqrt(2.f) + 0.05f, 1e-6f);
}

// Effects sound from their place: louder on their own side, the same power
// everywhere, and the middle exactly as a mono sound plays.
TEST(Pan, ConstantPowerWithTheMiddleAsMono) {
    struct Case { float pan, left, right; };
    const Case cases[] = {{0, 1, 1}, {-1, 1.41421f, 0}, {1, 0, 1.41421f}, {0.5f, 0.54120f, 1.30656f},
                          {3, 0, 1.41421f}, {std::nanf(""), 1, 1}};
    for (const Case& c : cases) {
        Pan p = Pan::of(c.pan);
        EXPECT_NEAR(p.left, c.left, 1e-4f) << c.pan;
        EXPECT_NEAR(p.right, c.right, 1e-4f) << c.pan;
        EXPECT_NEAR(p.left * p.left + p.right * p.right, 2, 1e-4f) << c.pan;
    }
    Mixer m(1000, 3);
    m.setClips({{"a", constant(0.1f, 10)}, {"a2", constant(0.1f, 10)}});
    m.setVolumes(1, 1);
    m.playOneShot("a", 1, Pan::of(-0.5f));
    m.playOneShot("a2", 1, Pan::of(0.5f));
    std::vector<float> st(4);
    m.mix(st.data(), 2);
    EXPECT_NEAR(st[0], 0.1f * (1.30656f + 0.54120f), 1e-5f) << "two sounds placed apart fill both sides alike";
    EXPECT_NEAR(st[0], st[1], 1e-5f);
}

// However many loud sounds pile up, the output stays under the ceiling, sounds
// under it pass untouched, and the level comes back after the pile is over.
TEST(Limiter, HoldsThePileUnderTheCeilingAndLetsTheLevelBack) {
    const int rate = 1000;
    Mixer m(rate, 8);
    m.setClips({{"loud", constant(0.5f, 100)}, {"soft", constant(0.2f, 2000)}});
    m.setVolumes(1, 1);
    std::vector<float> st(2 * 100);
    m.playOneShot("soft", 1);
    m.mix(st.data(), 100);
    for (float v : st) EXPECT_FLOAT_EQ(v, 0.2f) << "under the ceiling nothing is touched";
    EXPECT_EQ(m.limiterStats().framesLimited, 0u);
    m.playOneShot("loud", 6, Pan::of(0.3f));  // 3 and more before the limiter
    m.mix(st.data(), 100);
    for (float v : st) EXPECT_LE(std::abs(v), Mixer::kCeiling + 1e-6f);
    EXPECT_NEAR(std::max(st[0], st[1]), Mixer::kCeiling, 1e-5f) << "turned down to the ceiling, not further";
    const Pan p = Pan::of(0.3f);
    EXPECT_NEAR(st[0] / st[1], (3 * p.left + 0.2f) / (3 * p.right + 0.2f), 1e-4f)
        << "both sides turned down together: the sound stays where it was";
    EXPECT_LT(m.limiterStats().deepest, 0.3f);
    // The pile is over: the soft sound comes back to its own level within a second
    // or so (the limiter falls over 0.15 s).
    std::vector<float> after(2 * 1500);
    m.mix(after.data(), 1500);
    EXPECT_LT(after[2 * 10], 0.2f * 0.9f) << "not at once: a jump back would pump";
    EXPECT_FLOAT_EQ(after[2 * 1400], 0.2f);
}

// Looking ahead, the limiter ramps the gain down before a loud stretch arrives
// instead of stepping it at the first loud sample, and still never lets it pass.
TEST(Limiter, LookingAheadItRampsDownBeforeTheLoudFrameAndNeverPassesTheCeiling) {
    constexpr int kAhead = 8;
    Limiter lim(1000, kAhead);
    std::vector<float> in(2 * 60, 0.2f);
    for (size_t f = 30; f < 40; ++f) in[2 * f] = in[2 * f + 1] = 2.67f;  // three times the ceiling
    std::vector<float> out = in;
    lim.process(out.data(), 60);
    for (size_t f = 0; f < size_t(kAhead); ++f) EXPECT_EQ(out[2 * f], 0.f) << "the output comes that late";
    float worstStep = 0;
    for (size_t f = kAhead; f < 60; ++f) {
        const float gain = out[2 * f] / in[2 * (f - kAhead)];
        EXPECT_LE(out[2 * f], Limiter::kCeiling * 1.0001f) << f;
        if (f > size_t(kAhead)) worstStep = std::max(worstStep, out[2 * (f - 1)] / in[2 * (f - 1 - kAhead)] - gain);
    }
    EXPECT_NEAR(out[2 * (30 + kAhead)], Limiter::kCeiling, 1e-4f) << "the loud frame at the ceiling, no lower";
    EXPECT_LT(out[2 * (29 + kAhead)], 0.2f * 0.95f) << "already coming down before it";
    // From 1 to a third in at most one lookahead's worth of even steps.
    EXPECT_LE(worstStep, (1 - 1 / 3.f) / (kAhead + 1) * 1.01f);
    EXPECT_NEAR(lim.stats().deepest, 1 / 3.f, 1e-3f);
}

// A long piece kept as a few sections: they play in their order and round
// again, each one's tail ringing over the start of whichever comes next.
TEST(MixerMusic, SectionsPlayInOrderWithTheirTailsOverWhatFollows) {
    auto a = std::make_shared<const Clip>(Clip::fromFloats({0.4f, 0.4f, 0.4f, 0.4f, 0.2f, 0.2f}, 4));
    auto b = std::make_shared<const Clip>(Clip::fromFloats({0.6f, 0.6f, 0.6f, 0.04f}, 3));
    Clip loop;
    loop.sections = {a, b};
    loop.order = {0, 1, 0};
    EXPECT_EQ(loop.frames(), 11u);
    EXPECT_EQ(loop.bytes(), (6u + 4u) * 2) << "each section kept once";
    Mixer m(1000, 3);
    m.setClips({{"piece", std::make_shared<const Clip>(loop)}});
    m.setVolumes(1, 1);
    m.playMusic("piece");
    std::vector<float> st(2 * 22);
    m.mix(st.data(), 22);
    const float want[] = {0.4f, 0.4f, 0.4f, 0.4f,  0.6f + 0.2f, 0.6f + 0.2f, 0.6f, 0.4f + 0.04f, 0.4f, 0.4f, 0.4f,
                          // round again: the last section's tail over the first
                          0.4f + 0.2f, 0.4f + 0.2f, 0.4f, 0.4f, 0.6f + 0.2f, 0.6f + 0.2f, 0.6f, 0.44f, 0.4f, 0.4f, 0.4f};
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_NEAR(st[2 * i], want[i], 1e-4f) << i;
        EXPECT_EQ(st[2 * i], st[2 * i + 1]) << "music plays in the middle";
    }
    EXPECT_EQ(m.limiterStats().framesLimited, 0u) << "and nothing here reaches the ceiling";
    // As tools and tests see one pass: the steady loop, tails included.
    const std::vector<float> pass = loop.render();
    ASSERT_EQ(pass.size(), 11u);
    for (size_t i = 0; i < pass.size(); ++i) EXPECT_NEAR(pass[i], want[11 + i], 1e-4f) << i;
}

TEST(Output, IsSilentUntilABackendIsInstalledInThatEngine) {
    struct Counting final : AudioOut {
        int shots = 0;
        void playOneShot(std::string_view, float, float) override { ++shots; }
        void playMusic(std::string_view) override {}
        void setEffectsOn(bool) override {}
        void setMusicOn(bool) override {}
    };
    sky::Engine a, b;
    output(a).playOneShot("shot", 1, 0);  // nowhere, and no crash
    EXPECT_NE(dynamic_cast<NullAudio*>(&output(a)), nullptr);
    Counting& device = a.install(std::make_unique<Counting>());
    output(a).playOneShot("shot", 0.25f, 0);
    EXPECT_EQ(&output(a), &device);
    output(b).playOneShot("shot", 1, 0);  // the other engine stays silent
    EXPECT_EQ(device.shots, 1);
    EXPECT_NE(&output(b), &device);
}

}  // namespace
