#pragma once
// Plays the game's sound effects and music and carries the switches that outlive
// scene changes: sound, music and post-processing (good graphics).
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class AudioManager : public ComponentOf<AudioManager> {
public:
    static constexpr const char* kKind = "AudioManager";
    static void fields(FieldList<AudioManager>&) {}
    static inline Ref<AudioManager> instance;

    void awake() override;

    bool Sound() const { return sound; }
    void Sound(bool v) { sound = v; }
    bool Music() const { return music; }
    void Music(bool v) { music = v; }
    bool PP() const { return pp; }
    void PP(bool v) { pp = v; }
    void PPon() { pp = true; }
    void PPoff() { pp = false; }

    // TODO: the clips come with the audio; the ship and its weapon already call these.
    void shootSound() {}
    void explodeSound() {}

    bool sound = true;
    bool music = true;
    bool pp = true;
};

}  // namespace sky
