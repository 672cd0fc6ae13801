// Writes each clip of a sound recipe book as a 16-bit mono WAV file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/audio/sound_book.h"

namespace {

// Turns a recipe book into listenable files: main loads the book, synthesizes its clips at 48000
// Hz and passes each one, rendered to plain samples, to writeWav. The first failure ends the run
// with status 1, leaving files already written in place; wrong usage gives 2. The two put helpers
// copy a number's bytes as they lie in memory, which fits WAV on little-endian machines.
void put32(std::ofstream& f, uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); }
void put16(std::ofstream& f, uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); }

bool writeWav(const std::filesystem::path& p, const std::vector<float>& s, int rate) {
    std::ofstream f(p, std::ios::binary);
    if (!f) return false;
    auto bytes = uint32_t(s.size() * 2);
    f.write("RIFF", 4);
    // This size leaves out the 8 bytes up to its own end: 36 more header bytes plus the samples.
    put32(f, 36 + bytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1);
    put16(f, 1);
    put32(f, uint32_t(rate));
    put32(f, uint32_t(rate) * 2);
    put16(f, 2);
    put16(f, 16);
    f.write("data", 4);
    put32(f, bytes);
    // Clamping comes first because a value such as 1.2 would scale to 39320, beyond what 16 bits
    // hold.
    for (float v : s) put16(f, uint16_t(int16_t(std::lround(std::clamp(v, -1.f, 1.f) * 32767))));
    return bool(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sound_export SOUNDS.json OUTDIR\n");
        return 2;
    }
    sky::audio::SoundBook book;
    std::string error;
    if (!sky::audio::loadSoundBook(argv[1], book, error)) {
        std::fprintf(stderr, "sound_export: %s\n", error.c_str());
        return 1;
    }
    std::filesystem::create_directories(argv[2]);
    constexpr int kRate = 48000;
    for (const auto& [name, clip] : sky::audio::synthesizeAll(book, kRate)) {
        auto path = std::filesystem::path(argv[2]) / (name + ".wav");
        if (!writeWav(path, clip->render(), kRate)) {
            std::fprintf(stderr, "sound_export: cannot write %s\n", path.c_str());
            return 1;
        }
        // The bytes printed are what the clip keeps in memory, where a repeated section counts
        // once, so a file can be larger.
        std::printf("%s: %.2f s, %zu bytes\n", path.c_str(), double(clip->frames()) / kRate, clip->bytes());
    }
    return 0;
}
