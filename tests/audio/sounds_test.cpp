// The game's recipe book and the synthesizer: every clip the game asks for exists,
// sounds for about as long as its kind should, and comes out the same every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/sound_book.h"

using namespace sky::audio;

namespace {

constexpr int kRate = 48000;

const SoundBook& gameBook() {
    static SoundBook book = [] {
        SoundBook b;
        std::string error;
        EXPECT_TRUE(loadSoundBook(std::string(SKY_SOURCE_DIR) + "/data/sounds.json", b, error)) << error;
        return b;
    }();
    return book;
}

const ClipBank& gameClips() {
    static ClipBank bank = synthesizeAll(gameBook(), kRate);
    return bank;
}

float peak(const std::vector<float>& s) {
    float m = 0;
    for (float v : s) m = std::max(m, std::abs(v));
    return m;
}

// Loudness over a window, to tell a decaying tail from a sustained sound.
float rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0;
    to = std::min(to, s.size());
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? float(std::sqrt(sum / double(to - from))) : 0.f;
}

// The volume the game plays each clip at: its audio manager plays the sounds of
// play at a quarter and the button click at full volume, the music at 1.
struct Use {
    const char* name;
    float minSeconds, maxSeconds;
    float playVolume;
};
const Use kUses[] = {{"shot", 0.03f, 0.2f, 0.25f},     {"shot2", 0.03f, 0.2f, 0.25f},   {"hit", 0.03f, 0.2f, 0.25f},
                     {"explosion", 0.4f, 1.5f, 0.25f}, {"powerup", 0.2f, 1.0f, 0.25f},  {"enemyShot", 0.05f, 0.3f, 0.25f},
                     {"click", 0.01f, 0.1f, 1.f},      {"music", 5.f, 30.f, 1.f}};

// What reaches the output: the clip at its play volume and its source's volume.
float heardGain(const Use& u) {
    return u.playVolume * (std::string(u.name) == "music" ? gameBook().musicVolume : gameBook().effectsVolume);
}

TEST(GameSounds, EveryClipTheGameUsesIsThereWithAFittingLengthAndLevel) {
    for (const Use& u : kUses) {
        SCOPED_TRACE(u.name);
        auto it = gameClips().find(u.name);
        ASSERT_NE(it, gameClips().end());
        const auto s = it->second->render();
        float seconds = float(s.size()) / kRate;
        EXPECT_GE(seconds, u.minSeconds);
        EXPECT_LE(seconds, u.maxSeconds);
        EXPECT_GT(peak(s), 0.3f) << "too quiet to scale up cleanly";
        EXPECT_LE(peak(s), 0.91f);
        const float heard = peak(s) * heardGain(u);
        EXPECT_GT(heard, 0.12f) << "too quiet as played";
        // Alone it must stay under the mixer's soft knee (0.8), or it is bent even
        // before other sounds pile on.
        EXPECT_LE(heard, 0.8f) << "leaves no headroom for overlapping sounds";
    }
}

// A player hears the effects over the music: the first 60 ms of each, as played,
// is clearly louder than the music as it plays (its RMS over the whole loop).
TEST(GameSounds, EffectsStandAboveTheMusic) {
    const Use& music = kUses[std::size(kUses) - 1];
    const auto m = gameClips().at("music")->render();
    const float musicLevel = rms(m, 0, m.size()) * heardGain(music);
    ASSERT_GT(musicLevel, 0.f);
    for (const Use& u : kUses) {
        if (std::string(u.name) == "music") continue;
        SCOPED_TRACE(u.name);
        const auto s = gameClips().at(u.name)->render();
        const float onset = rms(s, 0, size_t(0.06 * kRate)) * heardGain(u);
        EXPECT_GT(20 * std::log10(onset / musicLevel), 4.f) << "drowned by the music";
    }
}

TEST(GameSounds, EffectsFadeOutToSilenceWithoutAClick) {
    for (const char* name : {"shot", "hit", "explosion", "powerup", "enemyShot", "click"}) {
        SCOPED_TRACE(name);
        const auto s = gameClips().at(name)->render();
        EXPECT_LT(std::abs(s.back()), 0.01f);
        EXPECT_LT(rms(s, s.size() * 9 / 10, s.size()), rms(s, 0, s.size() / 4) * 0.5f) << "should decay";
    }
}

TEST(GameSounds, MusicLoopsWithoutAJumpAndKeepsPlayingThroughout) {
    const auto s = gameClips().at("music")->render();
    // The step from the last sample to the first is no bigger than steps inside.
    float worstInside = 0;
    for (size_t i = 1; i < s.size(); ++i) worstInside = std::max(worstInside, std::abs(s[i] - s[i - 1]));
    EXPECT_LE(std::abs(s.front() - s.back()), worstInside);
    // No dead stretch: every quarter second has sound.
    for (size_t at = 0; at + kRate / 4 <= s.size(); at += kRate / 4) EXPECT_GT(rms(s, at, at + kRate / 4), 0.03f) << at;
}

TEST(GameSounds, SynthesisIsDeterministic) {
    ClipBank again = synthesizeAll(gameBook(), kRate);
    for (const auto& [name, clip] : gameClips()) EXPECT_EQ(clip->render(), again.at(name)->render()) << name;
}

TEST(Synth, NoteNames) {
    struct Case { const char* name; float hz; };
    const Case cases[] = {{"A4", 440.f}, {"A5", 880.f}, {"C4", 261.626f}, {"C#4", 277.183f}, {"Db4", 277.183f},
                          {"Bb3", 233.082f}, {"G#2", 103.826f}, {"H4", 0}, {"A", 0}, {"A#", 0}, {"4", 0}, {"Ax", 0}};
    for (const Case& c : cases) EXPECT_NEAR(noteFrequency(c.name), c.hz, 0.01f) << c.name;
}

TEST(Synth, PitchSweepsFromStartToEndFrequency) {
    // A square swept from 2000 Hz down to 250 Hz: count zero crossings early and late.
    ClipRecipe r;
    Layer l;
    l.wave = Wave::Square;
    l.freq = 2000;
    l.freqEnd = 250;
    l.gate = 0.2f;
    l.attack = 0;
    l.decay = 0;
    l.sustain = 1;
    l.release = 0.01f;
    r.layers.push_back(l);
    auto s = renderClip(r, kRate);
    auto crossings = [&](size_t from, size_t to) {
        int n = 0;
        for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
        return n;
    };
    size_t win = kRate / 100;  // 10 ms: 40 crossings at 2000 Hz, 5 at 250 Hz
    EXPECT_NEAR(crossings(0, win), 40, 3);
    EXPECT_NEAR(crossings(size_t(0.19 * kRate) - win, size_t(0.19 * kRate)), 5.4, 2);
}

// A piece of sections costs its distinct sections once, plays them all in order,
// and a note held to a section's end rings on into the next one.
TEST(Synth, MusicInSectionsKeepsEachOnceAndRingsAcrossTheirJoins) {
    MusicRecipe m;
    m.bpm = 240;  // a step is 1/16 s
    m.stepsPerBeat = 4;
    Track t;
    t.instrument.wave = Wave::Triangle;
    t.instrument.decay = 0;
    t.instrument.sustain = 1;
    t.instrument.release = 0.05f;
    t.gateSteps = 1;
    m.tracks = {t};
    m.sections = {{"low", {{"A3", "-", "-", "-"}}}, {"rest", {{".", ".", ".", "."}}}};
    m.order = {0, 1, 1, 1};
    m.peak = 0.5f;
    const Clip loop = renderMusic(m, kRate);
    const size_t section = kRate / 4;
    EXPECT_EQ(loop.frames(), 4 * section);
    EXPECT_LT(loop.bytes(), 2 * 2 * section + kRate / 10) << "two sections kept, not four";
    const auto s = loop.render();
    ASSERT_EQ(s.size(), 4 * section);
    EXPECT_NEAR(peak(s), 0.5f, 0.001f) << "the loop's loudest moment stands at its peak";
    // The held note's release sounds at the start of the silent section after it,
    // and is over before that section ends.
    EXPECT_GT(rms(s, section, section + kRate / 100), 0.05f);
    EXPECT_EQ(peak({s.begin() + std::ptrdiff_t(section + kRate / 10), s.end()}), 0.f);
}

TEST(Synth, LayersStartAtTheirDelay) {
    ClipRecipe r;
    Layer l;
    l.wave = Wave::Triangle;
    l.freq = 300;
    l.start = 0.1f;
    l.gate = 0.05f;
    r.layers.push_back(l);
    auto s = renderClip(r, kRate);
    EXPECT_EQ(peak({s.begin(), s.begin() + kRate / 10}), 0.f);
    EXPECT_GT(peak({s.begin() + kRate / 10, s.end()}), 0.5f);
}

}  // namespace
