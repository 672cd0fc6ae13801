#include "platform/audio/output.h"

namespace sky::audio {
namespace {
NullAudio g_silence;

// Stands between the sources and the device, so that a mute can silence
// everything without touching what the switches asked for.
class Gate final : public AudioOut {
public:
    AudioOut* inner = &g_silence;
    bool effectsOn = true, musicOn = true, muted = false;

    void playOneShot(std::string_view clip, float volume) override {
        if (!muted) inner->playOneShot(clip, volume);
    }
    void playMusic(std::string_view clip) override { inner->playMusic(clip); }
    void setEffectsOn(bool on) override {
        effectsOn = on;
        inner->setEffectsOn(on && !muted);
    }
    void setMusicOn(bool on) override {
        musicOn = on;
        inner->setMusicOn(on && !muted);
    }
    void mute(bool m) {
        if (m == muted) return;
        muted = m;
        inner->setEffectsOn(effectsOn && !m);
        inner->setMusicOn(musicOn && !m);
    }
};
Gate g_gate;
}  // namespace

AudioOut& output() { return g_gate; }

void setOutput(AudioOut* out) {
    // A new device starts as the game's sources will set it: all on, not muted.
    g_gate.inner = out ? out : &g_silence;
    g_gate.effectsOn = g_gate.musicOn = true;
    g_gate.muted = false;
}

AudioOut* device() { return g_gate.inner; }

void setMuted(bool m) { g_gate.mute(m); }
bool muted() { return g_gate.muted; }

}  // namespace sky::audio
