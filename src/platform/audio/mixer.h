#pragma once
// Mixes the effects source and the music source into the output stream. The
// device backend calls mix() from its audio thread under its own lock; tests call
// it directly, which makes what the player hears checkable sample by sample.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sky::audio {

struct Clip {
    std::vector<float> samples;  // mono, at the mixer's rate
};
using ClipBank = std::map<std::string, std::shared_ptr<const Clip>, std::less<>>;

class Mixer {
public:
    explicit Mixer(int sampleRate, int maxVoices = 24);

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
    void playOneShot(std::string_view name, float volume);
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
    bool musicPlaying() const { return music_.clip != nullptr; }

private:
    struct Voice {
        std::shared_ptr<const Clip> clip;
        size_t pos = 0;
        float gain = 0;
    };
    int rate_;
    ClipBank clips_;
    std::vector<Voice> voices_;
    Voice music_;
    std::shared_ptr<const Clip> musicClip_;
    std::string musicName_;  // the music asked for, which may still be coming
    struct Held { std::string clip; float volume; };
    std::vector<Held> held_;  // one-shots waiting for their clip, oldest first
    bool loading_ = false;
    bool effectsOn_ = true, musicOn_ = true;
    float effectsVolume_ = 1, musicVolume_ = 0.35f;
};

// Past full scale the mix bends smoothly instead of clipping hard, so a pile of
// explosions at once still sounds like explosions.
float softClip(float x);

}  // namespace sky::audio
