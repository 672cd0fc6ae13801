/*
 * Turns a scene object's sound requests into calls on the engine's audio output and traces the
 * sounds it passes on. The music flag splits the paths: a music source drives the output's music
 * switch, volume and looping clip, an effects source its effects switch and one-shots. The
 * switches live in the output, so sources of one sort share them and the last call holds.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/audio/output.h"

namespace sky {

namespace {
RegisterComponent<AudioSource> reg;
}

void AudioSource::define(Kind<AudioSource>& f) {
    f.field("clip", &AudioSource::clip)
        .field("music", &AudioSource::music)
        .field("playOnEnable", &AudioSource::playOnEnable)
        .field("volume", &AudioSource::volume).range(0, 4)
        .field("panField", &AudioSource::panField).range(0.01f, 1000)
        .field("panWidth", &AudioSource::panWidth).range(0, 1);
}

void AudioSource::start() {
    if (music) {
        // The volume goes first, so the music is already at its level when the switch and play()
        // start it.
        audio::output(engine()).setMusicVolume(volume * scale_);
        audio::output(engine()).switchMusic(enabled);
        if (enabled && playOnEnable) play();
    } else {
        audio::output(engine()).switchEffects(enabled);
    }
}

void AudioSource::onDestroy() {
    // setEnabled clears playing_, so a source switched off earlier leaves the output's music alone
    // here.
    if (music && playing_) audio::output(engine()).switchMusic(false);
}

void AudioSource::playOneShot(const AudioClip& c, float volumeScale, float x) {
    // A muted game (an advertisement is up) plays and shows no sound at all.
    if (!isActiveAndEnabled() || c.empty() || audio::output(engine()).muted()) return;
    float v = volume * scale_ * volumeScale;
    engine().trace().line("sound").integer("id", int64_t(gameObject()->id())).str("name", gameObject()->name)
        .str("clip", c.name).num("volume", v).num("x", x);
    // With the default fields, x = 3 gives 0.5 * 0.6 = 0.3, and x = 12 is clamped to 1 and gives
    // 0.6.
    const float pan = std::clamp(x / panField, -1.f, 1.f) * panWidth;
    audio::output(engine()).playOneShot(c.name, v, pan);
}

void AudioSource::play() {
    if (!isActiveAndEnabled() || clip.empty()) return;
    engine().trace().line("sound").integer("id", int64_t(gameObject()->id())).str("name", gameObject()->name)
        .str("clip", clip.name).num("volume", volume * scale_).boolean("loop", true);
    audio::output(engine()).playMusic(clip.name);
    playing_ = true;
}

void AudioSource::setEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    if (music) {
        audio::output(engine()).switchMusic(on);
        playing_ = false;
        if (on && playOnEnable) play();
    } else {
        audio::output(engine()).switchEffects(on);
    }
}

}  // namespace sky

namespace sky {

void AudioSource::setVolumeScale(float scale) {
    // Clamped before the comparison, so asking 1.5 at scale 1 changes nothing and traces nothing.
    scale = std::clamp(scale, 0.f, 1.f);
    if (scale == scale_) return;
    scale_ = scale;
    if (!music) return;
    engine().trace().line("volume").integer("id", int64_t(gameObject()->id())).str("name", gameObject()->name)
        .num("volume", volume * scale_);
    audio::output(engine()).setMusicVolume(volume * scale_);
}

}  // namespace sky
