// The game's recipe book and the synthesizer: every clip the game asks for exists,
// sounds for about as long as its kind should, and comes out the same every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/sound_book.h"
#include "frequency_bands.h"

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
// play at a quarter and the button click at full volume, the music at 1. And how
// far each must stand above the music at its start: the shots, twice a second,
// sit just over it so that a minute of them does not tire; the rest stand clear.
struct Use {
    const char* name;
    float minSeconds, maxSeconds;
    float playVolume;
    float overMusicDb;
};
const Use kUses[] = {{"shot", 0.03f, 0.2f, 0.25f, 1.5f},      {"shot2", 0.03f, 0.2f, 0.25f, 1.5f},
                     {"shot3", 0.03f, 0.2f, 0.25f, 1.5f},     {"shot4", 0.03f, 0.2f, 0.25f, 1.5f},
                     {"hit", 0.03f, 0.2f, 0.25f, 5},          {"explosion", 0.4f, 1.5f, 0.25f, 10},
                     {"powerup", 0.2f, 1.0f, 0.25f, 10},      {"enemyShot", 0.05f, 0.3f, 0.25f, 6},
                     {"click", 0.01f, 0.1f, 1.f, 2},          {"music", 60.f, 300.f, 1.f, 0}};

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
        const float heard = peak(s) * heardGain(u);
        EXPECT_GT(heard, 0.12f) << "too quiet as played";
        // Alone it must stay under the limiter's ceiling, or it is turned down
        // even before other sounds pile on.
        EXPECT_LE(heard, Mixer::kCeiling) << "leaves no headroom for overlapping sounds";
    }
}

// A player hears the effects over the music: the first 60 ms of each, as played,
// stands above the music as it plays (its RMS over the whole loop).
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
        EXPECT_GT(20 * std::log10(onset / musicLevel), u.overMusicDb) << "drowned by the music";
    }
}

TEST(GameSounds, EffectsFadeOutToSilenceWithoutAClick) {
    for (const char* name : {"shot", "shot2", "shot3", "shot4", "hit", "explosion", "powerup", "enemyShot", "click"}) {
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

// Zero crossings a second over the first 40 ms: the pitch a shot starts at.
double startPitch(const std::vector<float>& s) {
    int crossings = 0;
    const size_t win = std::min(s.size(), size_t(0.04 * kRate));
    for (size_t i = 1; i < win; ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    return crossings / 2.0 / (double(win) / kRate);
}

// Two shots a second for a minute: each variant starts softly (no click of a
// full-scale first sample) and they differ by a small pitch step, so the volleys
// do not hammer one identical sound.
TEST(GameSounds, ShotVariantsStartSoftlyAndSpreadALittleInPitch) {
    std::vector<double> pitches;
    for (const char* name : {"shot", "shot2", "shot3", "shot4"}) {
        SCOPED_TRACE(name);
        const auto s = gameClips().at(name)->render();
        const float top = peak(s);
        size_t half = 0;
        while (half < s.size() && std::abs(s[half]) < 0.5f * top) ++half;
        EXPECT_GE(double(half) / kRate, 0.001) << "reaches half its level within a millisecond: a click";
        pitches.push_back(startPitch(s));
    }
    std::sort(pitches.begin(), pitches.end());
    for (size_t i = 1; i < pitches.size(); ++i) EXPECT_GT(pitches[i] / pitches[i - 1], 1.01) << "two variants alike";
    EXPECT_LT(pitches.back() / pitches.front(), 1.2) << "more than a small spread: they would not read as one weapon";
}

// On a phone's small speaker the explosion must carry in the mids, with some top,
// rather than in a boom the speaker cannot play.
TEST(GameSounds, TheExplosionHasItsBodyInTheMidsAndSomeTop) {
    const auto b = sky::audio::test::bandShares(gameClips().at("explosion")->render(), kRate, {0, 150, 300, 2000, 6000, 24000});
    EXPECT_LT(b[0], 0.1) << "below 150 Hz";
    EXPECT_GT(b[2], 0.5) << "300 Hz to 2 kHz";
    EXPECT_GT(b[3] + b[4], 0.05) << "above 2 kHz";
}

// The music runs over a minute before it repeats, made of sections, and costs
// memory only for those that differ.
TEST(GameSounds, MusicRunsOverAMinuteInSectionsKeptOnce) {
    const Clip& music = *gameClips().at("music");
    EXPECT_GE(double(music.frames()) / kRate, 60.0);
    std::vector<uint32_t> distinct(music.order.begin(), music.order.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_GE(distinct.size(), 3u) << "sections, not one stretch repeated";
    EXPECT_LT(music.bytes(), music.frames() * sizeof(int16_t)) << "a section that comes back is not kept twice";
    // All the game's sounds stay small: mono 16-bit, a few megabytes.
    size_t bytes = 0;
    for (const auto& [name, clip] : gameClips()) bytes += clip->bytes();
    EXPECT_LT(bytes, size_t(3.5e6));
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
