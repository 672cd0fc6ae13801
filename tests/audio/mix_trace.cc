// Plays the sounds of a game's trace through the mixer and tells how the mix sits:
// how loud it gets and how steady, whether anything clips, how far each kind of
// effect stands above the music when it starts, how hard the shots hit, where the
// explosion's energy lies, and how the effects spread between the speakers. For
// tuning data/sounds.json against real play:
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
#include "frequency_bands.h"

namespace {

constexpr int kRate = 48000;
// The effects source's panning, as the game's scenes set it (AudioSource).
constexpr float kPanField = 6, kPanWidth = 0.6f;

struct Play {
    double t = 0;
    std::string clip;
    float volume = 1;
    float pan = 0;  // between the speakers, as the game's effects source places it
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
        if (field(line, "x", v)) p.pan = std::clamp(std::stof(v) / kPanField, -1.f, 1.f) * kPanWidth;
        p.music = line.find("\"loop\":true") != std::string::npos;
        out.push_back(p);
    }
    return out;
}

double db(double x) { return 20 * std::log10(std::max(x, 1e-9)); }

// RMS of interleaved stereo frames [from, from + n), both channels together.
double rms(const std::vector<float>& s, size_t fromFrame, size_t frames) {
    double sum = 0;
    size_t end = std::min(s.size(), 2 * (fromFrame + frames)), begin = std::min(s.size(), 2 * fromFrame);
    for (size_t i = begin; i < end; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(std::max<size_t>(1, end - begin)));
}

double channelRms(const std::vector<float>& s, int channel) {
    double sum = 0;
    for (size_t i = size_t(channel); i < s.size(); i += 2) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(std::max<size_t>(1, s.size() / 2)));
}

std::vector<float> samplesOf(const sky::audio::Clip& c) { return c.render(); }

// Shares of a clip's energy in the bands a phone speaker does and does not carry.
void printBands(const char* name, const std::vector<float>& s) {
    const std::vector<double> b = sky::audio::test::bandShares(s, kRate, {0, 150, 300, 2000, 6000, 1e9});
    std::printf("  %-10s energy by band: <150 Hz %4.1f%%, 150-300 %4.1f%%, 300-2k %4.1f%%, 2k-6k %4.1f%%, >6k %4.1f%%\n",
                name, 100 * b[0], 100 * b[1], 100 * b[2], 100 * b[3], 100 * b[4]);
}

// Time from a clip's start to its loudest sample, and the frequency its first
// 40 ms dwell around (zero crossings), to tell variants and attacks apart.
void printShape(const char* name, const std::vector<float>& s) {
    size_t at = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > std::abs(s[at])) at = i;
    int crossings = 0;
    size_t win = std::min(s.size(), size_t(0.04 * kRate));
    for (size_t i = 1; i < win; ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    // Onset: time until the level first reaches half the peak.
    size_t half = 0;
    while (half < s.size() && std::abs(s[half]) < 0.5f * std::abs(s[at])) ++half;
    std::printf("  %-10s %.0f ms long, half level after %.1f ms, peak after %.1f ms, ~%.0f Hz in its first 40 ms,"
                " brightness (centroid) %.0f Hz\n",
                name, 1000.0 * double(s.size()) / kRate, 1000.0 * double(half) / kRate,
                1000.0 * double(at) / kRate, crossings / 2.0 / (double(win) / kRate), sky::audio::test::centroid(s, kRate));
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
    constexpr int kBlock = 480;
    auto clips = sky::audio::synthesizeAll(book, kRate);
    // Three mixers fed alike: all of it, the effects alone, the music alone.
    // As the device mixes: the limiter looking 1.5 ms ahead.
    sky::audio::Mixer all(kRate, 24, 0.0015f), fx(kRate, 24, 0.0015f), music(kRate, 24, 0.0015f);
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
                else m->playOneShot(p.clip, p.volume, sky::audio::Pan::of(p.pan));
            }
        }
        all.mix(block.data(), kBlock);
        mixAll.insert(mixAll.end(), block.begin(), block.end());
        fx.mix(block.data(), kBlock);
        mixFx.insert(mixFx.end(), block.begin(), block.end());
        music.mix(block.data(), kBlock);
        mixMusic.insert(mixMusic.end(), block.begin(), block.end());
    }
    const size_t frames = mixAll.size() / 2;
    float peak = 0;
    size_t bent = 0, full = 0;
    for (float x : mixAll) {
        peak = std::max(peak, std::abs(x));
        bent += std::abs(x) > 0.8f;
        full += std::abs(x) >= 0.999f;
    }
    std::printf("%.1f s, %zu sounds\n", end, plays.size());
    std::printf("level: whole mix %.1f dBFS RMS, effects alone %.1f, music alone %.1f; effects above music by %.1f dB\n",
                db(rms(mixAll, 0, frames)), db(rms(mixFx, 0, frames)), db(rms(mixMusic, 0, frames)),
                db(rms(mixFx, 0, frames)) - db(rms(mixMusic, 0, frames)));
    std::printf("peak: %.3f (%.1f dBFS); %.3f%% of samples past 0.8, %zu at full scale\n", double(peak), db(peak),
                100.0 * double(bent) / double(mixAll.size()), full);
    const auto& lim = all.limiterStats();
    std::printf("limiter: turned %.3f%% of frames down (%.3f%% by more than 3 dB), by %.1f dB at the most\n",
                100.0 * double(lim.framesLimited) / double(frames), 100.0 * double(lim.framesDeep) / double(frames),
                -db(lim.deepest));
    size_t bytes = 0;
    for (const auto& [name, clip] : clips) bytes += clip->bytes();
    for (const auto& [name, clip] : clips)
        if (!clip->sections.empty())
            std::printf("music '%s': a %.1f s loop of %zu sections (%zu distinct), %.2f MB; all clips %.2f MB\n",
                        name.c_str(), double(clip->frames()) / kRate, clip->order.size(), clip->sections.size(),
                        double(clip->bytes()) / 1e6, double(bytes) / 1e6);
    // Loudness over time: RMS of each 3 s stretch once the game is under way.
    std::vector<double> windows;
    const size_t w = 3 * kRate;
    for (size_t at = w; at + w <= frames; at += w) windows.push_back(db(rms(mixAll, at, w)));
    if (!windows.empty()) {
        auto [lo, hi] = std::minmax_element(windows.begin(), windows.end());
        std::printf("over time: 3 s windows from %.1f to %.1f dBFS RMS\n", *lo, *hi);
    }
    // Each effect's first 60 ms, alone as played, against the music under it.
    struct Margin {
        double sum = 0;
        double worst = 1e9;
        int n = 0;
    };
    std::map<std::string, Margin> margins;
    const size_t window = size_t(0.06 * kRate);
    for (const Play& p : plays) {
        if (p.music) continue;
        const sky::audio::Clip* c = all.clip(p.clip);
        if (!c) continue;
        const std::vector<float> s = samplesOf(*c);
        double alone = 0;
        size_t n = std::min(s.size(), window);
        for (size_t i = 0; i < n; ++i) alone += double(s[i]) * s[i];
        alone = std::sqrt(alone / double(std::max<size_t>(1, n))) * p.volume * book.effectsVolume;
        double m = db(alone) - db(rms(mixMusic, size_t(p.t * kRate), window));
        Margin& g = margins[p.clip];
        g.sum += m;
        g.worst = std::min(g.worst, m);
        ++g.n;
    }
    for (auto& [name, g] : margins)
        std::printf("  %-10s x%-4d above the music by %5.1f dB on average, %5.1f dB at the least\n", name.c_str(), g.n,
                    g.sum / g.n, g.worst);
    // The shot: how often it comes and how hard it hits as played.
    int shots = 0;
    double shotPeak = 0;
    for (const Play& p : plays) {
        if (p.music || p.clip.rfind("shot", 0) != 0) continue;
        ++shots;
        if (const sky::audio::Clip* c = all.clip(p.clip)) {
            float m = 0;
            for (float v : samplesOf(*c)) m = std::max(m, std::abs(v));
            shotPeak = std::max(shotPeak, double(m) * p.volume * book.effectsVolume);
        }
    }
    std::printf("shots: %.0f a minute, each peaking at %.1f dBFS as played\n", shots * 60.0 / end, db(shotPeak));
    for (const auto& [name, clip] : clips)
        if (name.rfind("shot", 0) == 0 || name == "explosion" || name == "hit") printShape(name.c_str(), samplesOf(*clip));
    if (auto it = clips.find("explosion"); it != clips.end()) printBands("explosion", samplesOf(*it->second));
    // Stereo: the effects' balance and how much of them sits off the middle.
    const double l = channelRms(mixFx, 0), r = channelRms(mixFx, 1);
    double mid = 0, side = 0;
    for (size_t i = 0; i + 1 < mixFx.size(); i += 2) {
        double m = (mixFx[i] + mixFx[i + 1]) / 2, s = (mixFx[i] - mixFx[i + 1]) / 2;
        mid += m * m;
        side += s * s;
    }
    std::printf("stereo: effects left %.1f dB, right %.1f dB (balance %+.1f dB); ", db(l), db(r), db(r) - db(l));
    if (side > 0) std::printf("side %.1f dB under the middle\n", 10 * std::log10(mid / side));
    else std::printf("no side at all (mono)\n");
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
