// Plays the sounds of a game's trace through the mixer and tells how the mix sits:
// how loud it gets, how often the soft clip has to bend it, and how far each kind
// of effect stands above the music at the moment it starts. For tuning the
// volumes of data/sounds.json against real play:
//   build/skyshaft --headless --autoplay --until 90 --trace /tmp/t.jsonl
//   build/mix_trace data/sounds.json /tmp/t.jsonl [mix.wav]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/sound_book.h"

namespace {

struct Play {
    double t = 0;
    std::string clip;
    float volume = 1;
    bool music = false;
};

// The few fields of a "sound" line; the trace writes them in a fixed form.
bool field(const std::string& line, const std::string& name, std::string& out) {
    auto at = line.find("\"" + name + "\":");
    if (at == std::string::npos) return false;
    at += name.size() + 3;
    if (line[at] == '"') {
        auto end = line.find('"', at + 1);
        out = line.substr(at + 1, end - at - 1);
    } else {
        auto end = line.find_first_of(",}", at);
        out = line.substr(at, end - at);
    }
    return true;
}

std::vector<Play> readTrace(const char* path) {
    std::vector<Play> out;
    std::ifstream in(path);
    std::string line, v;
    while (std::getline(in, line)) {
        if (line.find("\"ev\":\"sound\"") == std::string::npos) continue;
        Play p;
        if (field(line, "t", v)) p.t = std::stod(v);
        if (field(line, "clip", v)) p.clip = v;
        if (field(line, "volume", v)) p.volume = std::stof(v);
        p.music = line.find("\"loop\":true") != std::string::npos;
        out.push_back(p);
    }
    return out;
}

double db(double x) { return 20 * std::log10(std::max(x, 1e-9)); }

double rms(const std::vector<float>& s, size_t from, size_t n) {
    double sum = 0;
    size_t end = std::min(s.size(), from + n);
    for (size_t i = from; i < end; i += 2) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(std::max<size_t>(1, (end - from) / 2)));
}

void put(std::ofstream& f, uint32_t v, int bytes) { f.write(reinterpret_cast<const char*>(&v), bytes); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mix_trace SOUNDS.json TRACE.jsonl [OUT.wav]\n");
        return 2;
    }
    sky::audio::SoundBook book;
    std::string error;
    if (!sky::audio::loadSoundBook(argv[1], book, error)) {
        std::fprintf(stderr, "mix_trace: %s\n", error.c_str());
        return 1;
    }
    const std::vector<Play> plays = readTrace(argv[2]);
    if (plays.empty()) {
        std::fprintf(stderr, "mix_trace: no sounds in %s\n", argv[2]);
        return 1;
    }
    constexpr int kRate = 48000, kBlock = 480;
    auto clips = sky::audio::synthesizeAll(book, kRate);
    // Three mixers fed alike: all of it, the effects alone, the music alone.
    sky::audio::Mixer all(kRate), fx(kRate), music(kRate);
    for (auto* m : {&all, &fx, &music}) m->setClips(clips);
    all.setVolumes(book.effectsVolume, book.musicVolume);
    fx.setVolumes(book.effectsVolume, 0);
    music.setVolumes(0, book.musicVolume);
    const double end = plays.back().t + 1.5;
    std::vector<float> mixAll, mixFx, mixMusic, block(kBlock * 2);
    size_t next = 0;
    for (double t = 0; t < end; t += double(kBlock) / kRate) {
        for (; next < plays.size() && plays[next].t <= t; ++next) {
            const Play& p = plays[next];
            for (auto* m : {&all, &fx, &music}) {
                if (p.music) m->playMusic(p.clip);
                else m->playOneShot(p.clip, p.volume);
            }
        }
        all.mix(block.data(), kBlock);
        mixAll.insert(mixAll.end(), block.begin(), block.end());
        fx.mix(block.data(), kBlock);
        mixFx.insert(mixFx.end(), block.begin(), block.end());
        music.mix(block.data(), kBlock);
        mixMusic.insert(mixMusic.end(), block.begin(), block.end());
    }
    float peak = 0;
    size_t bent = 0;
    for (float x : mixAll) {
        peak = std::max(peak, std::abs(x));
        bent += std::abs(x) > 0.8f;  // the soft clip's knee
    }
    std::printf("%.1f s, %zu sounds; mix peak %.3f (%.1f dB), %.3f%% of samples past the soft clip's knee\n",
                end, plays.size(), double(peak), db(peak), 100.0 * double(bent) / double(mixAll.size()));
    std::printf("whole mix %.1f dB, effects alone %.1f dB, music alone %.1f dB (RMS)\n", db(rms(mixAll, 0, mixAll.size())),
                db(rms(mixFx, 0, mixFx.size())), db(rms(mixMusic, 0, mixMusic.size())));
    // Each effect's first 60 ms against the music under it.
    struct Margin {
        double sum = 0;
        double worst = 1e9;
        int n = 0;
    };
    std::map<std::string, Margin> margins;
    const size_t window = size_t(0.06 * kRate) * 2;
    for (const Play& p : plays) {
        if (p.music) continue;
        // Alone, as the clip would sound at its volume, against the music at that time.
        const sky::audio::Clip* c = all.clip(p.clip);
        if (!c) continue;
        double alone = 0;
        size_t n = std::min(c->samples.size(), window / 2);
        for (size_t i = 0; i < n; ++i) alone += double(c->samples[i]) * c->samples[i];
        alone = std::sqrt(alone / double(std::max<size_t>(1, n))) * p.volume * book.effectsVolume;
        const size_t at = size_t(p.t * kRate) * 2;
        double m = db(alone) - db(rms(mixMusic, at, window));
        Margin& g = margins[p.clip];
        g.sum += m;
        g.worst = std::min(g.worst, m);
        ++g.n;
    }
    for (auto& [name, g] : margins)
        std::printf("  %-10s x%-4d above the music by %5.1f dB on average, %5.1f dB at the least\n", name.c_str(), g.n,
                    g.sum / g.n, g.worst);
    if (argc > 3) {
        std::ofstream f(argv[3], std::ios::binary);
        const auto bytes = uint32_t(mixAll.size() * 2);
        f.write("RIFF", 4);
        put(f, 36 + bytes, 4);
        f.write("WAVEfmt ", 8);
        put(f, 16, 4);
        put(f, 1, 2);
        put(f, 2, 2);
        put(f, kRate, 4);
        put(f, kRate * 4, 4);
        put(f, 4, 2);
        put(f, 16, 2);
        f.write("data", 4);
        put(f, bytes, 4);
        for (float x : mixAll) put(f, uint16_t(int16_t(std::lround(std::clamp(x, -1.f, 1.f) * 32767))), 2);
    }
    return 0;
}
