#pragma once
// The game's sounds are synthesized at start-up from short recipes (data/sounds.json):
// a few layers of classic chip waves with envelopes, pitch sweeps, arpeggios and
// filters for effects, and a small step sequencer for the music loop. Pure and
// deterministic: the same recipe gives the same samples.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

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
};

// A track of the music: a melodic instrument playing a pattern of notes, or a drum
// kit playing a pattern of hits. Patterns are whitespace-separated tokens, one per
// step: a note ("A4", "C#5", "Bb3"), "-" to hold the previous note one more step,
// "." for silence; in a drum pattern a kit key plays that hit and "." rests.
struct Track {
    Layer instrument;                  // its freq is replaced by each note's pitch
    float gateSteps = 0.9f;            // part of a note's steps that it sounds before releasing
    std::map<std::string, ClipRecipe> kit;  // non-empty: a drum track
    std::vector<std::string> pattern;  // tokens, all tracks the same count (or a divisor of it)
    int echoSteps = 0;                 // a soft echo this many steps later (0: none)
    float echoGain = 0;
    float volume = 1;
};

struct MusicRecipe {
    float bpm = 140;
    int stepsPerBeat = 4;
    std::vector<Track> tracks;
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
// The loop is seamless: sounds that run past its end come back in at its start.
std::vector<float> renderMusic(const MusicRecipe& recipe, int sampleRate);

}  // namespace sky::audio
