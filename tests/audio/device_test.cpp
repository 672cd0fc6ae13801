// The SDL device path: SDL's disk driver writes what our callback mixes into a
// file, so the whole way from playOneShot to the speaker is checked.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <thread>

#include "platform/audio/mixer.h"
#include "platform/audio/sound_book.h"
#include "platform/sdl/sdl_audio.h"

using namespace sky;

namespace {

std::vector<float> readFloats(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<float> out;
    float v;
    while (f.read(reinterpret_cast<char*>(&v), sizeof v)) out.push_back(v);
    return out;
}

// Points SDL's disk driver at a fresh file of the build folder and returns its path.
std::string useDiskAudio(const char* name) {
    std::string file = std::string(SKY_BINARY_DIR) + "/" + name;
    std::filesystem::remove(file);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    return file;
}

void stopDiskAudio() {
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
}

TEST(AudioDevice, EffectsAndMusicReachTheDevice) {
    const std::string file = useDiskAudio("audio_device_test.raw");
    audio::SoundBook book;
    std::string error;
    ASSERT_TRUE(audio::parseSoundBook(
        R"({"version": 1, "clips": {"beep": {"layers": [{"wave": "square", "freq": 440, "gate": 0.1}]}},
            "music": {"tune": {"bpm": 240, "tracks": [{"instrument": {"wave": "triangle"}, "pattern": ["A3 C4 E4 A4"]}]}}})",
        "test", book, error))
        << error;
    {
        auto dev = sdl::SdlAudio::open(book, error);
        ASSERT_NE(dev, nullptr) << error;
        dev->setMusicOn(false);
        dev->playOneShot("beep", 1, 0.6f);  // placed toward the right
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        dev->setEffectsOn(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        dev->playMusic("tune");
        dev->setMusicOn(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    stopDiskAudio();
    std::vector<float> s = readFloats(file);  // interleaved stereo floats
    ASSERT_GT(s.size(), 48000u * 2 / 4) << "at least a quarter second was mixed";
    // The beep plays first; then nothing while effects are off and music has not
    // started; then the music. Find the silent stretch between them.
    size_t firstSound = 0;
    while (firstSound < s.size() && std::abs(s[firstSound]) < 1e-4f) ++firstSound;
    ASSERT_LT(firstSound, s.size());
    size_t silentRun = 0, longest = 0, lastLoud = 0;
    for (size_t i = firstSound; i < s.size(); ++i) {
        if (std::abs(s[i]) < 1e-6f) longest = std::max(longest, ++silentRun);
        else {
            silentRun = 0;
            lastLoud = i;
        }
    }
    EXPECT_GT(longest, size_t(48000 * 2 / 20)) << "a silent twentieth of a second or more";
    // The beep reached the speakers in stereo, louder on the right as placed.
    double left = 0, right = 0;
    for (size_t i = firstSound - firstSound % 2; i + 1 < s.size() && i < firstSound + 48000 / 20 * 2; i += 2) {
        left += double(s[i]) * s[i];
        right += double(s[i + 1]) * s[i + 1];
    }
    const audio::Pan p = audio::Pan::of(0.6f);
    ASSERT_GT(left, 0);
    EXPECT_NEAR(std::sqrt(right / left), p.right / p.left, 0.01);
    EXPECT_GT(lastLoud, firstSound + size_t(48000 * 2 / 10)) << "and sound again after it";
}

// A start holds the synthesis until its first frame is shown: a beep asked for
// before then waits for its clip, and sounds once the gate opens. A device that
// goes away while the gate is still shut takes its waiting worker with it.
TEST(AudioDevice, ClipsAreMadeOnceTheGateOpens) {
    const std::string file = useDiskAudio("audio_gate_test.raw");
    audio::SoundBook book;
    std::string error;
    ASSERT_TRUE(audio::parseSoundBook(
        R"({"version": 1, "clips": {"beep": {"layers": [{"wave": "square", "freq": 440, "gate": 0.1}]}}})", "test",
        book, error))
        << error;
    size_t heldSamples = 0;
    {
        auto dev = sdl::SdlAudio::openDevice(error);
        ASSERT_NE(dev, nullptr) << error;
        auto gate = std::make_shared<Gate>();
        dev->start(book, gate);
        dev->playOneShot("beep", 1, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::vector<float> held = readFloats(file);
        heldSamples = held.size();
        ASSERT_GT(heldSamples, 0u) << "the device plays while the gate is shut";
        for (float v : held) ASSERT_EQ(v, 0.f) << "no clip is made before the gate opens";
        gate->open();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::vector<float> s = readFloats(file);
    bool loud = false;
    for (size_t i = heldSamples; i < s.size() && !loud; ++i) loud = std::abs(s[i]) > 1e-3f;
    EXPECT_TRUE(loud) << "the beep asked for early sounds once its clip is there";
    {
        auto dev = sdl::SdlAudio::openDevice(error);
        ASSERT_NE(dev, nullptr) << error;
        dev->start(book, std::make_shared<Gate>());
    }  // must not wait for a gate nobody will open
    stopDiskAudio();
}

}  // namespace
