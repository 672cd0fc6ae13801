#include "frontend/audio_manager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/prefs/prefs.h"

namespace sky {

namespace {
RegisterComponent<AudioManager> reg;
constexpr int kFullVolume = 100;  // the records keep volumes in percent
float unit(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }
}

void AudioManager::define(Kind<AudioManager>& f) {
    f.field("musicSource", &AudioManager::musicSource)
        .field("shoot", &AudioManager::shoot)
        .field("explode", &AudioManager::explode)
        .field("hit", &AudioManager::hit)
        .field("powerUp", &AudioManager::powerUp)
        .field("enemyShoot", &AudioManager::enemyShoot)
        .field("btn", &AudioManager::btn)
        .call("playButtonSound", &AudioManager::playButtonSound)
        .call("toggleSound", &AudioManager::toggleSound)
        .call("toggleMusic", &AudioManager::toggleMusic)
        .call("PPon", &AudioManager::PPon)
        .call("PPoff", &AudioManager::PPoff);
}

void AudioManager::awake() {
    // One manager per launch: a copy brought by a reloaded scene removes itself.
    if (instance) {
        if (instance.get() != this) engine().destroy(gameObject());
        return;
    }
    instance = this;
    engine().dontDestroyOnLoad(gameObject());
    source = gameObject()->getComponent<AudioSource>();
    effectsVolume = storedVolume(records::kEffectsVolume);
    musicVolume = storedVolume(records::kMusicVolume);
    if (AudioSource* s = source.get()) s->setVolumeScale(effectsVolume);
    if (AudioSource* m = musicSource.get()) m->setVolumeScale(musicVolume);
}

float AudioManager::storedVolume(std::string_view key) {
    Prefs& p = engine().prefs();
    if (!p.contains(key)) return 1;
    int32_t v = p.getInt(key);
    if (v >= 0 && v <= kFullVolume) return float(v) / kFullVolume;
    // A hand-edited or foreign records file: the player gets full volume rather
    // than a silent or a deafening game, and the value is replaced at the next
    // move of its slider.
    engine().warn("records: " + std::string(key) + " is " + std::to_string(v) + ", not 0.." +
                  std::to_string(kFullVolume) + "; using " + std::to_string(kFullVolume));
    return 1;
}

void AudioManager::setEffectsVolume(float v) {
    effectsVolume = unit(v);
    if (AudioSource* s = source.get()) s->setVolumeScale(effectsVolume);
    engine().prefs().setInt(records::kEffectsVolume, int32_t(std::lround(effectsVolume * kFullVolume)));
}

void AudioManager::setMusicVolume(float v) {
    musicVolume = unit(v);
    if (AudioSource* m = musicSource.get()) m->setVolumeScale(musicVolume);
    engine().prefs().setInt(records::kMusicVolume, int32_t(std::lround(musicVolume * kFullVolume)));
}

void AudioManager::play(const AudioClip& c, float volumeScale, float x) {
    // A disabled source plays nothing: that is what switching sound off means.
    if (AudioSource* s = source.get()) s->playOneShot(c, volumeScale, x);
}

void AudioManager::shootSound(float x) {
    if (shoot.empty()) return;
    // Which shot sound plays is not part of the game, so it draws from the stream
    // that looks and sounds use.
    int i = engine().visualRandom().range(0, int(shoot.size()));
    play(shoot[size_t(i)], 0.25f, x);
}

void AudioManager::toggleSound() {
    sound = !sound;
    if (AudioSource* s = source.get()) s->setEnabled(sound);
}

void AudioManager::toggleMusic() {
    music = !music;
    if (AudioSource* m = musicSource.get()) m->setEnabled(music);
}

}  // namespace sky
