#pragma once
// The game's sounds are synthesized at start-up from short recipes (data/sounds.json):
// a few layers of classic chip waves with envelopes, pitch sweeps, arpeggios and
// filters for effects, and a small step sequencer for the music loop. Pure and
// deterministic: the same recipe gives the same samples.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"

namespace sky::audio {

enum class Wave : uint8_t { Square, Triangle, Saw, Sine, Noise };

// One voice of a sound. Times in seconds, frequencies in Hz.
struct Layer {
    Wave wave = Wave::Square;
    float duty = 0.5f;                  // square: part of the period spent high
    float freq = 440, freqEnd = 0;      // pitch sweeps exponentially to freqEnd (0: no sweep);
                                        // for noise, the rate a new random value is drawn (0: every sample)
    float sweepTime = 0;                // seconds the sweep takes (0: the gate time)
    float start = 0;                    // delay after the clip starts
    float gate = 0.1f;                  // time until the release starts
    float attack = 0.002f, decay = 0.1f, sustain = 0, release = 0.03f;  // envelope
    float volume = 1;
    float vibratoHz = 0, vibratoSemitones = 0;
    std::vector<float> arpeggio;        // semitone steps cycled at arpeggioHz
    float arpeggioHz = 0;
    float lowpass = 0, lowpassEnd = 0;  // cutoff, swept exponentially over the gate (0: off)
    float resonance = 0;                // 0..0.95
    float highpass = 0;                 // one-pole cutoff (0: off)
    uint32_t seed = 1;                  // noise stream
};

struct ClipRecipe {
    std::vector<Layer> layers;
    float peak = 0.8f;  // the finished clip is scaled so its loudest sample is this
    // Saturation of the summed layers (0: none): the quieter parts come up toward
    // the peak, so a short effect sounds fuller and louder without peaking higher.
    float drive = 0;
};

// A track of the music: a melodic instrument playing notes, or a drum kit playing
// hits. Patterns are whitespace-separated tokens, one per step: a note ("A4",
// "C#5", "Bb3"), "-" to hold the previous note one more step, "." for silence; in
// a drum pattern a kit key plays that hit and "." rests.
struct Track {
    std::string name;
    Layer instrument;                  // its freq is replaced by each note's pitch
    float gateSteps = 0.9f;            // part of a note's steps that it sounds before releasing
    std::map<std::string, ClipRecipe> kit;  // non-empty: a drum track
    int echoSteps = 0;                 // a soft echo this many steps later (0: none)
    float echoGain = 0;
    float volume = 1;
};

// A stretch of the music with the patterns its tracks play, by track index (an
// empty pattern: that track rests). Within a section every pattern's length
// divides the longest one's, and the shorter repeat.
struct Section {
    std::string name;
    std::vector<std::vector<std::string>> patterns;
};

// The music plays its sections in `order` and loops; each section is synthesized
// once however often it comes, so a long piece costs only its distinct parts.
struct MusicRecipe {
    float bpm = 140;
    int stepsPerBeat = 4;
    std::vector<Track> tracks;
    std::vector<Section> sections;
    std::vector<size_t> order;
    float peak = 0.8f;
};

struct SoundBook {
    std::map<std::string, ClipRecipe, std::less<>> clips;
    std::map<std::string, MusicRecipe, std::less<>> music;
    float effectsVolume = 1, musicVolume = 0.35f;
};

// Frequency of a note name such as "A4" (440 Hz), "C#5" or "Eb3"; 0 if it is none.
float noteFrequency(const std::string& name);

std::vector<float> renderClip(const ClipRecipe& recipe, int sampleRate);
// The music as a loop of sections, each rendered once with the tail that rings on
// into whatever follows, and levelled together so the loudest moment of the whole
// loop stands at the recipe's peak. The loop is seamless: the last section's tail
// comes back in over the first.
Clip renderMusic(const MusicRecipe& recipe, int sampleRate);

}  // namespace sky::audio
