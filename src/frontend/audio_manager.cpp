#include "frontend/audio_manager.h"

namespace sky {

namespace {
RegisterComponent<AudioManager> reg;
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
