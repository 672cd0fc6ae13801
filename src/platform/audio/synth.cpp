#include "platform/audio/synth.h"

#include <algorithm>
#include <cmath>

namespace sky::audio {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// A small xorshift stream per noise layer: the same seed, the same hiss.
struct Noise {
    uint32_t s;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(s & 0xFFFFFF) / float(0x7FFFFF) - 1.f;
    }
};

// The layer's envelope, sample by sample: a linear attack, an exponential decay
// toward the sustain level, and from the gate an exponential release bent to reach
// exactly zero at its end (no click). Each fall is one multiplication a sample,
// not an exp: the music's thousands of notes are made on a worker while the game
// runs, and in the browser before its first frame.
struct Envelope {
    const Layer& l;
    int rate;
    double decayLeft = 1, decayStep = 0;      // exp(-5 d / decay) and its factor a sample
    double releaseLeft = 1, releaseStep = 0;  // exp(-5 r / release) likewise
    double atGate = 0;
    size_t gateAt, attackEnd, releaseEnd;
    static constexpr double kFloor = 0.006737946999085467;  // exp(-5)

    Envelope(const Layer& layer, int sampleRate) : l(layer), rate(sampleRate) {
        auto at = [&](double seconds) { return size_t(std::ceil(std::max(0.0, seconds) * rate)); };
        attackEnd = at(l.attack);
        gateAt = at(l.gate);
        releaseEnd = gateAt + at(l.release);
        if (l.decay > 0) decayStep = std::exp(-5.0 / (double(l.decay) * rate));
        if (l.release > 0) releaseStep = std::exp(-5.0 / (double(l.release) * rate));
        const double g = l.gate;
        atGate = g < l.attack ? (l.attack > 0 ? g / l.attack : 1)
                 : l.decay > 0 ? l.sustain + (1 - l.sustain) * std::exp(-5 * (g - l.attack) / l.decay)
                               : l.sustain;
    }
    // The level at sample i; called for i = 0, 1, 2, ... in turn.
    float next(size_t i) {
        if (i >= gateAt) {
            if (l.release <= 0 || i >= releaseEnd) return 0;
            const double level = atGate * (releaseLeft - kFloor) / (1 - kFloor);
            releaseLeft *= releaseStep;
            return float(std::max(0.0, level));
        }
        if (i < attackEnd) return float(l.attack > 0 ? double(i) / rate / l.attack : 1);
        if (l.decay <= 0) return l.sustain;
        const double level = l.sustain + (1 - l.sustain) * decayLeft;
        decayLeft *= decayStep;
        return float(level);
    }
};

// A pitch (or cutoff) sliding exponentially from `from` to `to` over `samples`,
// then holding: one multiplication a sample.
struct Slide {
    double value, step = 1;
    size_t left = 0;
    Slide(double from, double to, double seconds, int rate) : value(from) {
        if (to <= 0 || from <= 0 || seconds <= 0) return;
        left = size_t(std::ceil(seconds * rate));
        step = std::pow(to / from, 1.0 / (seconds * rate));
    }
    double next() {
        const double v = value;
        if (left > 0) {
            value *= step;
            --left;
        }
        return v;
    }
};

// Zavalishin's state-variable low-pass: stable at any cutoff, resonance optional.
struct LowPass {
    double ic1 = 0, ic2 = 0, a1 = 0, a2 = 0, a3 = 0;
    void set(double cutoff, double resonance, int rate) {
        double fc = std::clamp(cutoff, 20.0, rate * 0.49);
        double g = std::tan(kTwoPi * 0.5 * fc / rate);
        double k = 2 - 2 * std::clamp(resonance, 0.0, 0.95);
        a1 = 1 / (1 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    double step(double x) {
        double v3 = x - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        return v2;
    }
};

// Adds one layer into `out` starting at sample `offset`; what would run past the
// end of `out` is left out.
void renderLayer(const Layer& l, int rate, std::vector<float>& out, size_t offset, float gain) {
    const double length = l.gate + std::max(0.f, l.release);
    const auto samples = size_t(std::ceil(length * rate));
    Noise noise{l.seed ? l.seed : 1};
    double phase = 0, held = noise.next(), holdPhase = 0;
    LowPass lp;
    double hpPrevIn = 0, hpPrevOut = 0;
    const double hpAlpha = l.highpass > 0 ? 1 / (1 + kTwoPi * l.highpass / rate) : 0;
    Envelope env(l, rate);
    Slide pitch(l.freq, l.freqEnd, l.sweepTime > 0 ? l.sweepTime : l.gate, rate);
    Slide cutoff(l.lowpass, l.lowpassEnd, l.gate, rate);
    const bool vibrato = l.vibratoHz > 0 && l.vibratoSemitones != 0;
    const bool arpeggio = !l.arpeggio.empty() && l.arpeggioHz > 0;
    // Vibrato and arpeggio change the pitch slowly next to the sample rate: their
    // factor is worked out every 16 samples, as the filter's cutoff is.
    double bend = 1;
    size_t arpStep = SIZE_MAX;
    double arpFactor = 1;
    const float level = l.volume * gain;
    for (size_t i = 0; i < samples; ++i) {
        const size_t at = offset + i;
        if (at >= out.size()) break;
        const double t = double(i) / rate;
        const double slid = pitch.next(), cut = cutoff.next();
        if (i % 16 == 0) {
            if (vibrato) bend = std::exp2(l.vibratoSemitones / 12.0 * std::sin(kTwoPi * l.vibratoHz * t));
            if (l.lowpass > 0) lp.set(cut, l.resonance, rate);
        }
        if (arpeggio) {
            const size_t step = size_t(t * l.arpeggioHz) % l.arpeggio.size();
            if (step != arpStep) {
                arpStep = step;
                arpFactor = std::exp2(l.arpeggio[step] / 12.0);
            }
        }
        const double f = slid * bend * arpFactor;
        double s = 0;
        switch (l.wave) {
            case Wave::Square: s = phase < l.duty ? 1 : -1; break;
            case Wave::Triangle: s = 4 * std::abs(phase - 0.5) - 1; break;
            case Wave::Saw: s = 2 * phase - 1; break;
            case Wave::Sine: s = std::sin(kTwoPi * phase); break;
            case Wave::Noise:
                if (f <= 0) {
                    held = noise.next();
                } else {
                    holdPhase += f / rate;
                    if (holdPhase >= 1) {
                        holdPhase -= std::floor(holdPhase);
                        held = noise.next();
                    }
                }
                s = held;
                break;
        }
        phase += f / rate;
        if (phase >= 1) phase -= std::floor(phase);
        if (l.lowpass > 0) s = lp.step(s);
        if (l.highpass > 0) {
            double y = hpAlpha * (hpPrevOut + s - hpPrevIn);
            hpPrevIn = s;
            hpPrevOut = y;
            s = y;
        }
        out[at] += float(s) * env.next(i) * level;
    }
}

void normalise(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::abs(v));
    if (m <= 0) return;
    float k = peak / m;
    for (float& v : s) v *= k;
}

double clipLength(const ClipRecipe& r) {
    double len = 0;
    for (const Layer& l : r.layers) len = std::max(len, double(l.start) + l.gate + std::max(0.f, l.release));
    return len;
}

}  // namespace

float noteFrequency(const std::string& name) {
    if (name.size() < 2) return 0;
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    char letter = char(std::toupper(uint8_t(name[0])));
    if (letter < 'A' || letter > 'G') return 0;
    int semitone = semis[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') { ++semitone; ++i; }
    else if (name[i] == 'b') { --semitone; ++i; }
    if (i >= name.size()) return 0;
    int octave = 0;
    bool negative = name[i] == '-';
    if (negative) ++i;
    if (i >= name.size()) return 0;
    if (name.size() - i > 2) return 0;  // octaves have one or two digits (no int overflow)
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        octave = octave * 10 + (name[i] - '0');
    }
    if (negative) octave = -octave;
    int midi = (octave + 1) * 12 + semitone;  // A4 = 69
    return float(440.0 * std::pow(2.0, (midi - 69) / 12.0));
}

std::vector<float> renderClip(const ClipRecipe& r, int rate) {
    std::vector<float> out(size_t(std::ceil(clipLength(r) * rate)) + 1, 0.f);
    for (const Layer& l : r.layers) renderLayer(l, rate, out, size_t(std::lround(l.start * rate)), 1);
    if (r.drive > 0) {
        normalise(out, 1);
        const float full = std::tanh(r.drive);
        for (float& v : out) v = std::tanh(r.drive * v) / full;
    }
    normalise(out, r.peak);
    return out;
}

namespace {

size_t sectionSteps(const Section& sec) {
    size_t steps = 0;
    for (const auto& p : sec.patterns) steps = std::max(steps, p.size());
    return steps;
}

// One section with what rings on past its end: its body is the first `body`
// samples, the rest its tail, at most `tailCap` long (no section is shorter, so
// a tail never outlasts the section it rings over).
std::vector<float> renderSection(const MusicRecipe& m, const Section& sec, int rate, size_t tailCap, size_t& body) {
    const size_t steps = sectionSteps(sec);
    const double stepSeconds = 60.0 / m.bpm / m.stepsPerBeat;
    auto stepOffset = [&](size_t step) { return size_t(std::lround(double(step) * stepSeconds * rate)); };
    body = stepOffset(steps);
    std::vector<float> out(body + tailCap, 0.f);
    if (body == 0) return out;
    // Every track goes straight into the section, with no buffer of a track alone.
    // The first track with an echo goes first, into the silence, and gets its
    // echo from the section itself afterwards; any other echo is the same sound
    // rendered again later and softer, which is exactly the delayed copy.
    auto echoes = [](const Track& t) { return t.echoSteps > 0 && t.echoGain > 0; };
    size_t first = m.tracks.size();
    for (size_t ti = 0; ti < m.tracks.size() && ti < sec.patterns.size(); ++ti)
        if (first == m.tracks.size() && echoes(m.tracks[ti]) && !sec.patterns[ti].empty()) first = ti;
    std::vector<size_t> turns;
    if (first < m.tracks.size()) turns.push_back(first);
    for (size_t ti = 0; ti < m.tracks.size() && ti < sec.patterns.size(); ++ti)
        if (ti != first) turns.push_back(ti);
    for (size_t ti : turns) {
        const Track& track = m.tracks[ti];
        const std::vector<std::string>& pattern = sec.patterns[ti];
        if (pattern.empty()) continue;
        const size_t delay = echoes(track) ? stepOffset(size_t(track.echoSteps)) : 0;
        auto sound = [&](const Layer& l, size_t at) {
            renderLayer(l, rate, out, at, track.volume);
            if (delay == 0 || ti == first) return;
            renderLayer(l, rate, out, at + delay, track.volume * track.echoGain);
            renderLayer(l, rate, out, at + 2 * delay, track.volume * track.echoGain * track.echoGain);
        };
        // A shorter pattern repeats to fill the section.
        for (size_t step = 0; step < steps; ++step) {
            const std::string& tok = pattern[step % pattern.size()];
            if (tok == "." || tok == "-") continue;
            if (!track.kit.empty()) {
                auto hit = track.kit.find(tok);
                if (hit == track.kit.end()) continue;
                for (const Layer& l : hit->second.layers) sound(l, stepOffset(step) + size_t(std::lround(l.start * rate)));
                continue;
            }
            // A note holds over the "-" after it, up to the section's end.
            size_t held = 1;
            while (step + held < steps && pattern[(step + held) % pattern.size()] == "-") ++held;
            Layer note = track.instrument;
            note.freq = noteFrequency(tok);
            if (note.freq <= 0) continue;
            if (note.freqEnd > 0) note.freqEnd = note.freq * track.instrument.freqEnd / track.instrument.freq;
            note.gate = float(double(held) * stepSeconds * track.gateSteps);
            note.seed = uint32_t(step + 1);
            sound(note, stepOffset(step));
        }
        if (ti == first && delay > 0) {
            // From the end back, so each sample adds its echoes' sources before
            // they are changed themselves.
            const float g = track.echoGain, g2 = g * g;
            for (size_t i = out.size(); i-- > delay;) {
                float v = g * out[i - delay];
                if (i >= 2 * delay) v += g2 * out[i - 2 * delay];
                out[i] += v;
            }
        }
    }
    // The tail ends where it falls under -60 dB of the section's peak, with a
    // short fade so a cut-off ring does not click.
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::abs(v));
    size_t end = out.size();
    while (end > body && std::abs(out[end - 1]) <= peak * 1e-3f) --end;
    out.resize(end);
    const size_t fade = std::min(end - body, size_t(rate / 200));
    for (size_t i = 0; i < fade; ++i) out[end - 1 - i] *= float(i) / float(fade);
    return out;
}

}  // namespace

Clip renderMusic(const MusicRecipe& m, int rate) {
    Clip loop;
    if (m.sections.empty() || m.order.empty() || m.bpm <= 0 || m.stepsPerBeat <= 0) return loop;
    const double stepSeconds = 60.0 / m.bpm / m.stepsPerBeat;
    size_t tailCap = size_t(1.5 * rate);
    for (const Section& sec : m.sections)
        tailCap = std::min(tailCap, size_t(std::lround(double(sectionSteps(sec)) * stepSeconds * rate)));
    std::vector<Clip> sections;
    for (const Section& sec : m.sections) {
        // One section's floats at a time: only the 16-bit copy stays.
        size_t body = 0;
        std::vector<float> f = renderSection(m, sec, rate, tailCap, body);
        sections.push_back(Clip::fromFloats(f, body));
    }
    // The loudest moment of the whole loop, tails over the sections that follow
    // them, sets the level of all of it.
    float peak = 0;
    for (size_t e = 0; e < m.order.size(); ++e) {
        const Clip& c = sections[m.order[e]];
        const Clip& before = sections[m.order[(e + m.order.size() - 1) % m.order.size()]];
        for (size_t i = 0; i < c.samples.size(); ++i) {
            float v = float(c.samples[i]) * c.scale;
            if (i < before.tail.size()) v += float(before.tail[i]) * before.scale;
            peak = std::max(peak, std::abs(v));
        }
    }
    if (peak <= 0) return loop;
    for (Clip& c : sections) {
        c.scale *= m.peak / peak;
        loop.sections.push_back(std::make_shared<const Clip>(std::move(c)));
    }
    for (size_t i : m.order) loop.order.push_back(uint32_t(i));
    return loop;
}

}  // namespace sky::audio
