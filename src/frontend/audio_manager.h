#pragma once
// Plays every sound effect of the game through one effects source, owns the music
// source, and carries the switches that outlive scene changes: sound, music and
// post-processing (good graphics). None of them is stored: sound and music are on
// at every launch. The player's two volumes are stored, and are a matter apart
// from the switches: a source switched off is silent at any volume, and its
// volume is kept while it is off.
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class AudioManager : public ComponentOf<AudioManager> {
public:
    static constexpr const char* kKind = "AudioManager";
    static void define(Kind<AudioManager>& f);
    static inline Ref<AudioManager> instance;

    Ref<AudioSource> source;
    Ref<AudioSource> musicSource;
    std::vector<AudioClip> shoot;
    AudioClip explode;
    AudioClip hit;
    AudioClip powerUp;
    AudioClip enemyShoot;
    AudioClip btn;
    bool sound = true;
    bool music = true;
    bool pp = true;
    float effectsVolume = 1;  // 0..1, from the records at the launch
    float musicVolume = 1;

    void awake() override;

    // Writing a property only stores the flag; the toggles switch the sources.
    bool Sound() const { return sound; }
    void Sound(bool v) { sound = v; }
    bool Music() const { return music; }
    void Music(bool v) { music = v; }
    bool PP() const { return pp; }
    void PP(bool v) { pp = v; }
    void PPon() { pp = true; }
    void PPoff() { pp = false; }

    // `x` is where on the field the sound happens: effects are panned by it.
    void shootSound(float x = 0);
    void enemyShootSound(float x = 0) { play(enemyShoot, 0.25f, x); }
    void explodeSound(float x = 0) { play(explode, 0.25f, x); }
    void playHit(float x = 0) { play(hit, 0.25f, x); }
    void playPowerUp(float x = 0) { play(powerUp, 0.25f, x); }
    void playButtonSound() { play(btn, 1.f, 0); }
    void toggleSound();
    void toggleMusic();
    // Sets a volume (clamped to 0..1) on its source and stores it in percent.
    void setEffectsVolume(float v);
    void setMusicVolume(float v);

private:
    float storedVolume(std::string_view key);
    void play(const AudioClip& c, float volumeScale, float x);
};

}  // namespace sky
