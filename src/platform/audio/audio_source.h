#pragma once
// An audio source on a scene object: the effects source plays one-shot clips that
// may overlap; a music source loops its clip. A source switched off (enabled
// false) is silent: one-shots asked of it play nothing, and music stops; switching
// a music source back on starts its clip anew when it plays on enable.
// Every sound played shows in the trace as a "sound" event.
#include "platform/audio/clip.h"
#include "platform/core/engine.h"
#include "platform/core/fields.h"

namespace sky {

class AudioSource : public ComponentOf<AudioSource> {
public:
    static constexpr const char* kKind = "AudioSource";
    static void define(Kind<AudioSource>& f);

    AudioClip clip;            // the music clip of a music source
    bool music = false;        // a music source rather than the effects source
    bool playOnEnable = true;  // a music source starts its clip when enabled
    float volume = 1;
    // Effects sound from where they happen: a one-shot at field x = panField
    // plays from panWidth of the way to the right speaker (-panField to the left),
    // never from one speaker alone.
    float panField = 6;
    float panWidth = 0.6f;

    void start() override;
    void onDestroy() override;
    // `x` is where on the field the sound happens (0, the middle, for sounds with
    // no place, such as a button's click).
    void playOneShot(const AudioClip& c, float volumeScale, float x = 0);
    void play();
    // Switching the source: silences or restores what it plays.
    void setEnabled(bool on);
    // The player's volume over the scene's `volume` (0..1), kept whether the
    // source is on or off. For a music source the output hears it at once (a
    // "volume" event in the trace); one-shots take it when they are asked.
    void setVolumeScale(float scale);
    float volumeScale() const { return scale_; }

private:
    bool playing_ = false;  // this music source is the one the output plays
    float scale_ = 1;
};

}  // namespace sky
