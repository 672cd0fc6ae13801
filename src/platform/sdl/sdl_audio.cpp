#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <cstdio>

#include "platform/audio/sound_book.h"

namespace sky::sdl {

std::unique_ptr<SdlAudio> SdlAudio::open(const audio::SoundBook& book, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio (") + SDL_GetError() + ")";
        return nullptr;
    }
    std::unique_ptr<SdlAudio> out(new SdlAudio);
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;  // about 11 ms: a shot must sound when the finger touches
    want.callback = &SdlAudio::callback;
    want.userdata = out.get();
    out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (out->device_ == 0) {
        error = std::string("no audio device (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The callback does not run until the device is unpaused, so the mixer can be
    // made here without the lock.
    out->mixer_ = std::make_unique<audio::Mixer>(have.freq);
    out->mixer_->setClips(audio::synthesizeAll(book, have.freq));
    out->mixer_->setVolumes(book.effectsVolume, book.musicVolume);
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

SdlAudio::~SdlAudio() {
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::callback(void* self, unsigned char* stream, int bytes) {
    auto* a = static_cast<SdlAudio*>(self);
    a->mixer_->mix(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
}

int SdlAudio::sampleRate() const { return mixer_->sampleRate(); }

void SdlAudio::playOneShot(std::string_view clip, float volume) {
    SDL_LockAudioDevice(device_);
    mixer_->playOneShot(clip, volume);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::playMusic(std::string_view clip) {
    SDL_LockAudioDevice(device_);
    mixer_->playMusic(clip);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::setEffectsOn(bool on) {
    SDL_LockAudioDevice(device_);
    mixer_->setEffectsOn(on);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::setMusicOn(bool on) {
    SDL_LockAudioDevice(device_);
    mixer_->setMusicOn(on);
    SDL_UnlockAudioDevice(device_);
}

std::unique_ptr<audio::AudioOut> openAudioOrSilence(const std::string& soundsPath) {
    audio::SoundBook book;
    std::string error;
    if (!audio::loadSoundBook(soundsPath, book, error)) {
        std::fprintf(stderr, "skyshaft: %s; running silent\n", error.c_str());
        return std::make_unique<audio::NullAudio>();
    }
    auto device = SdlAudio::open(book, error);
    if (!device) {
        std::fprintf(stderr, "skyshaft: %s; running silent\n", error.c_str());
        return std::make_unique<audio::NullAudio>();
    }
    return device;
}

}  // namespace sky::sdl
