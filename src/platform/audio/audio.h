#pragma once
// What the game asks of the sound system: one effects source for short clips that
// may overlap, and one music source that loops. Clips are named ("shot", "hit",
// "explosion", "powerup", "enemyShot", "click", "music", see data/sounds.json).
//
// A disabled source is silent: a one-shot asked of a disabled effects source plays
// nothing and is not remembered; disabling the music source stops the music, and
// enabling it again starts the current music clip anew from its beginning (the music
// source is one that plays when it is enabled).
#include <string_view>

#include "platform/core/service.h"

namespace sky::audio {

// The engine's sound output service: the window backend's device (sdl/sdl_audio),
// or silence (NullAudio) for headless runs and machines without a device.
class AudioOut : public EngineSystem {
public:
    static constexpr ServiceSlot kSlot = ServiceSlot::Audio;
    // Plays `clip` once on the effects source at `volume` (1 = as synthesized),
    // from `pan` between the speakers (-1 left, 0 the middle, 1 right).
    // Unknown clip names play nothing.
    virtual void playOneShot(std::string_view clip, float volume, float pan) = 0;
    // Makes `clip` the music source's clip and starts it from the beginning, looping,
    // if the music source is enabled.
    virtual void playMusic(std::string_view clip) = 0;
    virtual void setEffectsOn(bool on) = 0;
    virtual void setMusicOn(bool on) = 0;
    // The music's volume (1 = its level in the mix). Kept whatever the switch
    // says: music switched off is silent at any volume and comes back at this one.
    virtual void setMusicVolume(float) {}

    // What the game's sources switch. The output keeps the switches so that a mute
    // (a full-screen advertisement is up) can silence everything whatever they
    // say, and give back what they say when it ends. Muted, a source plays nothing.
    void switchEffects(bool on) {
        effects_ = on;
        setEffectsOn(on && !muted_);
    }
    void switchMusic(bool on) {
        music_ = on;
        setMusicOn(on && !muted_);
    }
    void mute(bool m) {
        if (m == muted_) return;
        muted_ = m;
        setEffectsOn(effects_ && !m);
        setMusicOn(music_ && !m);
    }
    bool muted() const { return muted_; }
    // Stops the device while the app is away (and starts it again): the music
    // takes up where it was. Nothing to stop where there is no device.
    virtual void pauseDevice(bool) {}

private:
    bool effects_ = true, music_ = true, muted_ = false;
};

// No sound at all: headless runs and machines without an audio device.
class NullAudio final : public AudioOut {
public:
    void playOneShot(std::string_view, float, float) override {}
    void playMusic(std::string_view) override {}
    void setEffectsOn(bool) override {}
    void setMusicOn(bool) override {}
};

}  // namespace sky::audio
