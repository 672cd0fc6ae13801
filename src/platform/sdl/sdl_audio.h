#pragma once
// The real sound output: SDL's audio device, with our own mixer running in its
// callback (no SDL_mixer). The logic thread's calls take the device lock briefly.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/audio/mixer.h"
#include "platform/audio/synth.h"
#include "platform/core/background.h"

namespace sky::sdl {

class SdlAudio final : public audio::AudioOut {
public:
    // Opens the default output device and synthesizes the book's clips at its rate
    // on a worker thread, effects first and the music last, so that the first
    // frame does not wait for them; what is asked before a clip is there plays
    // when it comes. Null with a one-line `error` when there is no device.
    static std::unique_ptr<SdlAudio> open(const audio::SoundBook& book, std::string& error);
    // The same in two steps: the device alone, silent until started, which needs
    // no sounds and may be done on any thread while no other thread calls SDL's
    // set-up (opening a device can take a while: a sound server is asked); then,
    // on the thread that runs the game, start() with the book. With `notBefore`
    // the clips are made once that gate opens (the first frame is shown); the
    // device plays from the start, and what is asked meanwhile waits for its clip.
    static std::unique_ptr<SdlAudio> openDevice(std::string& error);
    void start(const audio::SoundBook& book, std::shared_ptr<Gate> notBefore = nullptr);
    ~SdlAudio() override;

    void playOneShot(std::string_view clip, float volume, float pan) override;
    void playMusic(std::string_view clip) override;
    void setEffectsOn(bool on) override;
    void setMusicOn(bool on) override;
    void setMusicVolume(float volume) override;
    void pauseDevice(bool paused) override;

    int sampleRate() const;

private:
    SdlAudio() = default;
    static void callback(void* self, unsigned char* stream, int bytes);
    void synthesize(audio::SoundBook book, std::shared_ptr<Gate> notBefore);
    unsigned device_ = 0;
    int rate_ = 0;  // the device's sample rate
    std::unique_ptr<audio::Mixer> mixer_;
    std::thread worker_;
    std::shared_ptr<Gate> notBefore_;  // what the worker waits for before it makes the clips
    std::atomic<bool> stop_{false};
    float effectsLevel_ = 1, musicLevel_ = 1;  // the mix levels of the sound book
};

// What the recipe file gave: its book, or why it has none. Reading it needs no
// device, so a start can do it on any thread.
struct SoundFile {
    bool ok = false;
    audio::SoundBook book;
    std::string error;
};
SoundFile readSoundFile(const std::string& soundsPath);

// A sound device opened ahead of its sounds (SdlAudio::openDevice), or why none.
struct AudioDevice {
    std::unique_ptr<SdlAudio> device;
    std::string error;
};
AudioDevice openAudioDevice();

// The game's sound: the device if there is one, otherwise silence, said once on
// stderr. A broken recipe file is said too, and the game runs silent. The clips
// are made once `notBefore` opens, if one is given.
std::unique_ptr<audio::AudioOut> openAudioOrSilence(SoundFile sounds, AudioDevice ahead,
                                                    std::shared_ptr<Gate> notBefore = nullptr);
std::unique_ptr<audio::AudioOut> openAudioOrSilence(SoundFile sounds);

}  // namespace sky::sdl
