#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace sky::audio {

namespace {

int16_t quantise(float v, float inverseScale) {
    const float x = std::clamp(v * inverseScale, -32767.f, 32767.f);
    return int16_t(x + (x < 0 ? -0.5f : 0.5f));  // to the nearest step
}

// The section of a loop that its `entry` plays (a clip without sections is its
// own one section).
const Clip& sectionAt(const Clip& loop, size_t entry) {
    return loop.sections.empty() ? loop : *loop.sections[loop.order[entry]];
}
size_t entries(const Clip& loop) { return loop.sections.empty() ? 1 : loop.order.size(); }

}  // namespace

Clip Clip::fromFloats(const std::vector<float>& s, size_t length) {
    length = std::min(length, s.size());
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    Clip c;
    c.scale = peak > 0 ? peak / 32767 : 1.f / 32767;
    const float inverse = 1 / c.scale;
    c.samples.reserve(length);
    for (size_t i = 0; i < length; ++i) c.samples.push_back(quantise(s[i], inverse));
    c.tail.reserve(s.size() - length);
    for (size_t i = length; i < s.size(); ++i) c.tail.push_back(quantise(s[i], inverse));
    return c;
}

size_t Clip::frames() const {
    if (sections.empty()) return samples.size();
    size_t n = 0;
    for (uint32_t i : order) n += sections[i]->samples.size();
    return n;
}

size_t Clip::bytes() const {
    size_t n = (samples.size() + tail.size()) * sizeof(int16_t);
    for (const auto& s : sections) n += s->bytes();
    return n;
}

std::vector<float> Clip::render() const {
    std::vector<float> out;
    out.reserve(frames());
    const Clip* before = &sectionAt(*this, entries(*this) - 1);  // the loop comes round
    for (size_t e = 0; e < entries(*this); ++e) {
        const Clip& c = sectionAt(*this, e);
        const size_t at = out.size();
        for (int16_t v : c.samples) out.push_back(float(v) * c.scale);
        for (size_t i = 0; i < before->tail.size() && i < c.samples.size(); ++i)
            out[at + i] += float(before->tail[i]) * before->scale;
        before = &c;
    }
    return out;
}

Pan Pan::of(float pan) {
    if (!std::isfinite(pan)) return {};
    // Constant power: the two gains' squares always add up to the middle's two.
    constexpr float kQuarterPi = 0.78539816f;
    const float angle = (std::clamp(pan, -1.f, 1.f) + 1) * kQuarterPi;
    return {std::sqrt(2.f) * std::cos(angle), std::sqrt(2.f) * std::sin(angle)};
}

Limiter::Limiter(int sampleRate, int lookaheadFrames)
    : delay_(2 * size_t(std::max(0, lookaheadFrames)), 0.f),
      needs_(size_t(std::max(0, lookaheadFrames)) + 1, 1.f),
      mins_(needs_.size(), 1.f),
      releaseStep_(std::exp(-1.f / (kRelease * float(std::max(1, sampleRate))))) {}

void Limiter::process(float* out, size_t frames) {
    const size_t d = delay_.size() / 2, n = needs_.size();
    for (size_t i = 0; i < frames; ++i) {
        const float l = out[2 * i], r = out[2 * i + 1];
        const float peak = std::max(std::abs(l), std::abs(r));
        const size_t slot = at_ % n;
        needs_[slot] = peak > kCeiling ? kCeiling / peak : 1.f;
        // The least gain any frame within the lookahead needs, and its average
        // over the lookahead: every such window holding a loud frame asks at most
        // its gain, so when that frame leaves the delay the average is at most
        // its gain too, and it got there by a ramp rather than a step.
        mins_[slot] = *std::min_element(needs_.begin(), needs_.end());
        float sum = 0;
        for (float m : mins_) sum += m;
        // The release rises at so many dB a second: a small excess is over at once,
        // a pile of explosions lets go over a few tenths of a second.
        gain_ = std::min({sum / float(n), 1.f, gain_ / releaseStep_});
        float outL = l, outR = r;
        if (d > 0) {
            const size_t k = 2 * (at_ % d);
            outL = delay_[k];
            outR = delay_[k + 1];
            delay_[k] = l;
            delay_[k + 1] = r;
        }
        out[2 * i] = outL * gain_;
        out[2 * i + 1] = outR * gain_;
        if (gain_ < 1) {
            stats_.deepest = std::min(stats_.deepest, gain_);
            ++stats_.framesLimited;
            stats_.framesDeep += gain_ < 0.7079f;
        }
        ++at_;
    }
}

Mixer::Mixer(int sampleRate, int maxVoices, float lookaheadSeconds)
    : rate_(sampleRate),
      voices_(size_t(std::max(1, maxVoices))),
      limiter_(sampleRate, int(std::lround(std::max(0.f, lookaheadSeconds) * float(std::max(1, sampleRate))))) {}

void Mixer::setClips(ClipBank clips) { clips_ = std::move(clips); }

void Mixer::beginLoading() { loading_ = true; }

void Mixer::addClip(const std::string& name, std::shared_ptr<const Clip> clip) {
    clips_[name] = std::move(clip);
    for (size_t i = 0; i < held_.size();) {
        if (held_[i].clip == name) {
            Held h = std::move(held_[i]);
            held_.erase(held_.begin() + std::ptrdiff_t(i));
            playOneShot(h.clip, h.volume, h.pan);
        } else {
            ++i;
        }
    }
    if (name == musicName_ && !musicClip_) playMusic(name);
}

void Mixer::finishLoading() {
    loading_ = false;
    held_.clear();  // what is still held names no clip at all
}

const Clip* Mixer::clip(std::string_view name) const {
    auto it = clips_.find(name);
    return it != clips_.end() ? it->second.get() : nullptr;
}

void Mixer::playOneShot(std::string_view name, float volume, Pan pan) {
    if (!effectsOn_ || volume <= 0) return;
    auto it = clips_.find(name);
    if (it == clips_.end() && loading_) {
        // A burst asked before its clip came is bounded like the voices.
        if (held_.size() < voices_.size()) held_.push_back({std::string(name), volume, pan});
        return;
    }
    if (it == clips_.end() || it->second->samples.empty()) return;
    // The same clip started again at the same moment (three cubes dying to one
    // bullet) would add up in phase, twice as loud per doubling: it joins the
    // voice already there, adding its power instead, as sounds from separate
    // places would.
    for (Voice& v : voices_) {
        if (v.clip != it->second || v.pos > size_t(rate_ / 100)) continue;
        const float l = v.gain * v.pan.left, r = v.gain * v.pan.right;
        v.pan = {std::sqrt(l * l + volume * volume * pan.left * pan.left),
                 std::sqrt(r * r + volume * volume * pan.right * pan.right)};
        v.gain = 1;
        return;
    }
    Voice* slot = nullptr;
    for (Voice& v : voices_) {
        if (!v.clip) {
            slot = &v;
            break;
        }
    }
    if (!slot) {
        // Steal the voice with the least left to play: it is missed least.
        auto left = [](const Voice& v) { return v.clip->samples.size() - v.pos; };
        slot = &*std::min_element(voices_.begin(), voices_.end(),
                                  [&](const Voice& a, const Voice& b) { return left(a) < left(b); });
    }
    *slot = {it->second, 0, volume, pan};
}

void Mixer::restartMusic() { music_ = {musicOn_ ? musicClip_ : nullptr}; }

void Mixer::playMusic(std::string_view name) {
    musicName_ = name;
    auto it = clips_.find(name);
    musicClip_ = it != clips_.end() && it->second->frames() > 0 ? it->second : nullptr;
    restartMusic();
}

void Mixer::setEffectsOn(bool on) {
    effectsOn_ = on;
    if (!on) {
        for (Voice& v : voices_) v = {};
        held_.clear();
    }
}

void Mixer::setMusicOn(bool on) {
    const bool was = musicOn_;
    musicOn_ = on;
    if (on != was || !on) restartMusic();
}

int Mixer::playingVoices() const {
    return int(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.clip != nullptr; }));
}

void Mixer::mixMusic(float* out, size_t n) {
    const Clip& loop = *music_.loop;
    size_t done = 0;
    while (done < n) {
        const Clip* c = &sectionAt(loop, music_.entry);
        if (music_.pos >= c->samples.size()) {
            // On to the next section; this one's tail rings on over its start.
            music_.ringing = c->tail.empty() ? nullptr : c;
            music_.ringPos = 0;
            music_.pos = 0;
            music_.entry = (music_.entry + 1) % entries(loop);
            continue;
        }
        const size_t count = std::min(n - done, c->samples.size() - music_.pos);
        const float g = c->scale * musicVolume_;
        const int16_t* s = c->samples.data() + music_.pos;
        float* o = out + 2 * done;
        for (size_t i = 0; i < count; ++i) {
            o[2 * i] += float(s[i]) * g;
            o[2 * i + 1] += float(s[i]) * g;
        }
        if (const Clip* r = music_.ringing) {
            const size_t ring = std::min(count, r->tail.size() - std::min(r->tail.size(), music_.ringPos));
            const float rg = r->scale * musicVolume_;
            const int16_t* t = r->tail.data() + music_.ringPos;
            for (size_t i = 0; i < ring; ++i) {
                o[2 * i] += float(t[i]) * rg;
                o[2 * i + 1] += float(t[i]) * rg;
            }
            music_.ringPos += count;
            if (music_.ringPos >= r->tail.size()) music_.ringing = nullptr;
        }
        music_.pos += count;
        done += count;
    }
}

void Mixer::mix(float* out, int frames) {
    const auto n = size_t(std::max(0, frames));
    std::fill(out, out + n * 2, 0.f);
    for (Voice& v : voices_) {
        if (!v.clip) continue;
        const auto& s = v.clip->samples;
        const size_t count = std::min(n, s.size() - v.pos);
        const float g = v.clip->scale * v.gain * effectsVolume_;
        const float gl = g * v.pan.left, gr = g * v.pan.right;
        const int16_t* in = s.data() + v.pos;
        for (size_t i = 0; i < count; ++i) {
            out[2 * i] += float(in[i]) * gl;
            out[2 * i + 1] += float(in[i]) * gr;
        }
        v.pos += count;
        if (v.pos >= s.size()) v = {};
    }
    if (music_.loop) mixMusic(out, n);
    limiter_.process(out, n);
}

}  // namespace sky::audio
