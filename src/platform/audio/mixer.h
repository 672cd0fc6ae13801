#pragma once
// Mixes the effects source and the music source into the stereo output stream.
// The device backend calls mix() from its audio thread under its own lock; tests
// call it directly, which makes what the player hears checkable sample by sample.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sky::audio {

// A sound as the mixer keeps it: mono 16-bit samples at the mixer's rate, each
// clip using the whole 16-bit range and `scale` giving one step's value. Effects
// are panned when they play, so one mono copy serves every place on the field.
struct Clip {
    std::vector<int16_t> samples;
    float scale = 1.f / 32767;
    // A music section's sound that rings on past its end (late releases, echoes):
    // it is mixed over the start of whichever section follows.
    std::vector<int16_t> tail;
    // A music loop built of sections, played in `order` (indices into `sections`)
    // and round again; each is kept once however often it comes. A clip without
    // sections played as music loops itself, its tail over its own start.
    std::vector<std::shared_ptr<const Clip>> sections;
    std::vector<uint32_t> order;

    // The 16-bit clip of float samples, at full resolution whatever their level;
    // the samples past `length` become its tail.
    static Clip fromFloats(const std::vector<float>& s, size_t length = SIZE_MAX);
    // Length in frames of one pass: the clip, or the whole loop of its sections.
    size_t frames() const;
    // The bytes of samples it holds, its sections once each.
    size_t bytes() const;
    // One pass as the mixer plays it, as floats (for tools and tests).
    std::vector<float> render() const;
};
using ClipBank = std::map<std::string, std::shared_ptr<const Clip>, std::less<>>;

// The two speakers' gains of an effect placed at `pan` (-1 full left, 1 full
// right), at constant power: 1 each in the middle, as a mono sound would play.
struct Pan {
    float left = 1, right = 1;
    static Pan of(float pan);
};

// Holds stereo frames under a ceiling (-1 dBFS): where a frame would pass it, the
// gain comes down to let it through at the ceiling, and afterwards rises back
// by 8.7 dB (a factor e) every `kRelease` seconds. With a lookahead the output comes that many frames
// late and the gain starts falling before the loud frame arrives, ramping down
// over the lookahead instead of stepping, so that a pile of sounds is turned down
// without a click; without one it steps down at the loud frame itself.
class Limiter {
public:
    static constexpr float kCeiling = 0.89f;  // -1 dBFS
    static constexpr float kRelease = 0.15f;
    Limiter(int sampleRate, int lookaheadFrames);
    void process(float* stereo, size_t frames);
    struct Stats {
        float deepest = 1;           // the lowest gain it applied
        uint64_t framesLimited = 0;  // frames it turned down at all
        uint64_t framesDeep = 0;     // frames it turned down by more than 3 dB
    };
    const Stats& stats() const { return stats_; }
    int lookahead() const { return int(delay_.size() / 2); }

private:
    std::vector<float> delay_;  // the frames on their way out
    std::vector<float> needs_;  // the gain each frame in the lookahead needs
    std::vector<float> mins_;   // the least of those, frame by frame
    size_t at_ = 0;
    float gain_ = 1, releaseStep_;
    Stats stats_;
};

class Mixer {
public:
    // `lookaheadSeconds`: how far ahead the limiter sees, which delays the output
    // as much (the device uses 1.5 ms; 0 keeps every sample where it was mixed).
    explicit Mixer(int sampleRate, int maxVoices = 24, float lookaheadSeconds = 0);

    void setClips(ClipBank clips);
    // Clips may also come one by one while the game already runs (synthesized on
    // a worker): until finishLoading(), what is asked of a clip not yet there is
    // held and starts when it comes, so the same sounds play whatever the timing.
    void beginLoading();
    void addClip(const std::string& name, std::shared_ptr<const Clip> clip);
    void finishLoading();
    const Clip* clip(std::string_view name) const;
    int sampleRate() const { return rate_; }

    // One-shots overlap; when all voices are busy the one nearest its end gives way.
    void playOneShot(std::string_view name, float volume, Pan pan = {});
    void playMusic(std::string_view name);
    // Off silences what plays now and ignores new one-shots.
    void setEffectsOn(bool on);
    // Off stops the music; on again starts the current music clip from its start.
    void setMusicOn(bool on);
    bool effectsOn() const { return effectsOn_; }
    bool musicOn() const { return musicOn_; }
    void setVolumes(float effects, float music) { effectsVolume_ = effects; musicVolume_ = music; }

    // Writes `frames` stereo frames (interleaved left, right), replacing what was there.
    void mix(float* out, int frames);

    int playingVoices() const;
    bool musicPlaying() const { return music_.loop != nullptr; }

    // The output never passes the limiter's ceiling.
    static constexpr float kCeiling = Limiter::kCeiling;
    // How hard the limiter has had to work since the mixer was made.
    const Limiter::Stats& limiterStats() const { return limiter_.stats(); }

private:
    struct Voice {
        std::shared_ptr<const Clip> clip;
        size_t pos = 0;
        float gain = 0;
        Pan pan;
    };
    // Where the music stands: its loop, the section playing, and the tail of the
    // section before still ringing over it.
    struct MusicPlay {
        std::shared_ptr<const Clip> loop;
        size_t entry = 0, pos = 0;
        const Clip* ringing = nullptr;
        size_t ringPos = 0;
    };
    void restartMusic();
    void mixMusic(float* out, size_t frames);
    int rate_;
    ClipBank clips_;
    std::vector<Voice> voices_;
    MusicPlay music_;
    std::shared_ptr<const Clip> musicClip_;
    std::string musicName_;  // the music asked for, which may still be coming
    struct Held {
        std::string clip;
        float volume;
        Pan pan;
    };
    std::vector<Held> held_;  // one-shots waiting for their clip, oldest first
    bool loading_ = false;
    bool effectsOn_ = true, musicOn_ = true;
    float effectsVolume_ = 1, musicVolume_ = 0.35f;
    Limiter limiter_;
};

}  // namespace sky::audio
