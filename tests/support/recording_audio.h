#pragma once
// A sound output that remembers what reached it, for tests that check what a
// player would hear: one-shots by clip name, music as "music:NAME", and the
// effects and music switches, the music's volume, and where each one-shot was
// placed.
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/output.h"

namespace sky::test {

struct RecordingAudio final : audio::AudioOut {
    std::vector<std::string> played;
    std::vector<float> pans;  // each one-shot's place between the speakers
    bool effectsOn = true, musicOn = true;
    float musicVolume = 1;
    float lastVolume = 0;  // of the latest one-shot
    void playOneShot(std::string_view c, float v, float pan) override {
        played.push_back(std::string(c));
        lastVolume = v;
        pans.push_back(pan);
    }
    void playMusic(std::string_view c) override { played.push_back("music:" + std::string(c)); }
    void setMusicVolume(float v) override { musicVolume = v; }
    void setEffectsOn(bool on) override { effectsOn = on; }
    void setMusicOn(bool on) override { musicOn = on; }
};

}  // namespace sky::test
