#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace sky::audio {

float softClip(float x) {
    constexpr float knee = 0.8f;
    float a = std::abs(x);
    if (a <= knee) return x;
    float bent = knee + (1 - knee) * std::tanh((a - knee) / (1 - knee));
    return x < 0 ? -bent : bent;
}

Mixer::Mixer(int sampleRate, int maxVoices) : rate_(sampleRate), voices_(size_t(std::max(1, maxVoices))) {}

void Mixer::setClips(ClipBank clips) { clips_ = std::move(clips); }

void Mixer::beginLoading() { loading_ = true; }

void Mixer::addClip(const std::string& name, std::shared_ptr<const Clip> clip) {
    clips_[name] = std::move(clip);
    for (size_t i = 0; i < held_.size();) {
        if (held_[i].clip == name) {
            Held h = std::move(held_[i]);
            held_.erase(held_.begin() + std::ptrdiff_t(i));
            playOneShot(h.clip, h.volume);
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

void Mixer::playOneShot(std::string_view name, float volume) {
    if (!effectsOn_ || volume <= 0) return;
    auto it = clips_.find(name);
    if (it == clips_.end() && loading_) {
        // A burst asked before its clip came is bounded like the voices.
        if (held_.size() < voices_.size()) held_.push_back({std::string(name), volume});
        return;
    }
    if (it == clips_.end() || it->second->samples.empty()) return;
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
    *slot = {it->second, 0, volume};
}

void Mixer::playMusic(std::string_view name) {
    musicName_ = name;
    auto it = clips_.find(name);
    musicClip_ = it != clips_.end() && !it->second->samples.empty() ? it->second : nullptr;
    music_ = {musicOn_ ? musicClip_ : nullptr, 0, 1};
}

void Mixer::setEffectsOn(bool on) {
    effectsOn_ = on;
    if (!on) {
        for (Voice& v : voices_) v = {};
        held_.clear();
    }
}

void Mixer::setMusicOn(bool on) {
    if (on && !musicOn_) music_ = {musicClip_, 0, 1};
    if (!on) music_ = {};
    musicOn_ = on;
}

int Mixer::playingVoices() const {
    return int(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.clip != nullptr; }));
}

void Mixer::mix(float* out, int frames) {
    const auto n = size_t(std::max(0, frames));
    std::fill(out, out + n * 2, 0.f);
    for (Voice& v : voices_) {
        if (!v.clip) continue;
        const auto& s = v.clip->samples;
        size_t count = std::min(n, s.size() - v.pos);
        float g = v.gain * effectsVolume_;
        for (size_t i = 0; i < count; ++i) {
            float x = s[v.pos + i] * g;
            out[2 * i] += x;
            out[2 * i + 1] += x;
        }
        v.pos += count;
        if (v.pos >= s.size()) v = {};
    }
    if (music_.clip) {
        const auto& s = music_.clip->samples;
        for (size_t i = 0; i < n; ++i) {
            float x = s[music_.pos] * musicVolume_;
            out[2 * i] += x;
            out[2 * i + 1] += x;
            if (++music_.pos >= s.size()) music_.pos = 0;  // the music loops
        }
    }
    for (size_t i = 0; i < n * 2; ++i) out[i] = softClip(out[i]);
}

}  // namespace sky::audio
