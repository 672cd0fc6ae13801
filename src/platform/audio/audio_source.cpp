#include "platform/audio/audio_source.h"

#include "platform/audio/output.h"

namespace sky {

namespace {
RegisterComponent<AudioSource> reg;
}

void AudioSource::define(Kind<AudioSource>& f) {
    f.field("clip", &AudioSource::clip)
        .field("music", &AudioSource::music)
        .field("playOnEnable", &AudioSource::playOnEnable)
        .field("volume", &AudioSource::volume);
}

void AudioSource::start() {
    if (music) {
        audio::output().setMusicOn(enabled);
        if (enabled && playOnEnable) play();
    } else {
        audio::output().setEffectsOn(enabled);
    }
}

void AudioSource::onDestroy() {
    if (music && playing_) audio::output().setMusicOn(false);
}

void AudioSource::playOneShot(const AudioClip& c, float volumeScale) {
    if (!isActiveAndEnabled() || c.empty()) return;
    float v = volume * volumeScale;
    engine().trace().line("sound").integer("id", int64_t(gameObject()->id())).str("name", gameObject()->name)
        .str("clip", c.name).num("volume", v);
    audio::output().playOneShot(c.name, v);
}

void AudioSource::play() {
    if (!isActiveAndEnabled() || clip.empty()) return;
    engine().trace().line("sound").integer("id", int64_t(gameObject()->id())).str("name", gameObject()->name)
        .str("clip", clip.name).num("volume", volume).boolean("loop", true);
    audio::output().playMusic(clip.name);
    playing_ = true;
}

void AudioSource::setEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    if (music) {
        audio::output().setMusicOn(on);
        playing_ = false;
        if (on && playOnEnable) play();
    } else {
        audio::output().setEffectsOn(on);
    }
}

}  // namespace sky
