#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "platform/audio/sound_book.h"
#include "platform/core/background.h"

namespace sky::sdl {

namespace {

// The limiter sees 1.5 ms ahead: enough to ramp the gain down before a pile of
// explosions instead of stepping it, short enough that a shot still sounds with
// the finger.
constexpr float kLookahead = 0.0015f;

// True when the kernel lists no sound card: ALSA would then only fill stderr.
bool noSoundCards() {
    std::ifstream cards("/proc/asound/cards");
    if (!cards) return true;
    std::string first;
    std::getline(cards, first);
    return first.find("no soundcards") != std::string::npos;
}

// Starts SDL's audio with the first usual driver that works: the sound servers,
// then ALSA if the machine has a sound card at all. Drivers that only fill stderr
// on a machine without sound (sndio, jack, ...) are skipped. SDL_AUDIODRIVER,
// when set, is taken as it is.
bool initAudio(std::string& error) {
    const char* asked = std::getenv("SDL_AUDIODRIVER");
    if (asked && *asked) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
        error = std::string("no audio device (") + SDL_GetError() + ")";
        return false;
    }
    const bool skipAlsa = noSoundCards();
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        std::string name = SDL_GetAudioDriver(i);
        if (name == "dummy" || name == "disk" || name == "sndio" || name == "jack" || name == "nas" ||
            name == "esd" || name == "arts" || (skipAlsa && name == "alsa"))
            continue;
        SDL_SetHint(SDL_HINT_AUDIODRIVER, name.c_str());
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    }
    SDL_SetHint(SDL_HINT_AUDIODRIVER, nullptr);
    error = "no audio device found";
    return false;
}

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::openDevice(std::string& error) {
    if (!initAudio(error)) return nullptr;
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
    out->rate_ = have.freq;
    return out;
}

void SdlAudio::start(const audio::SoundBook& book, std::shared_ptr<Gate> notBefore) {
    // The callback does not run until the device is unpaused, so the mixer can be
    // made here without the lock.
    mixer_ = std::make_unique<audio::Mixer>(rate_, 24, kLookahead);
    mixer_->setVolumes(book.effectsVolume, book.musicVolume);
    effectsLevel_ = book.effectsVolume;
    musicLevel_ = book.musicVolume;
    mixer_->beginLoading();
    SDL_PauseAudioDevice(device_, 0);
    notBefore_ = notBefore;
    try {
        worker_ = std::thread(&SdlAudio::synthesize, this, book, std::move(notBefore));
    } catch (const std::system_error&) {
        // No thread to spare (a browser page has none): the clips are made here,
        // before the first frame, rather than not at all.
        synthesize(book, nullptr);
    }
}

std::unique_ptr<SdlAudio> SdlAudio::open(const audio::SoundBook& book, std::string& error) {
    auto out = openDevice(error);
    if (out) out->start(book);
    return out;
}

void SdlAudio::synthesize(audio::SoundBook book, std::shared_ptr<Gate> notBefore) {
#ifdef __linux__
    // The clips are made while the game shows its first frames: on a phone's few
    // cores the drawing goes first, and a clip asked for early waits its turn.
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
#endif
    // Even at a low priority the synthesis took a tenth of a two-core start from
    // the first frame (the rasteriser's threads and the game's share the cores
    // with it), so it waits for that frame to be shown.
    if (notBefore) notBefore->wait();
    const int rate = mixer_->sampleRate();
    auto deliver = [&](const std::string& name, audio::Clip c) {
        auto clip = std::make_shared<const audio::Clip>(std::move(c));
        SDL_LockAudioDevice(device_);
        mixer_->addClip(name, std::move(clip));
        SDL_UnlockAudioDevice(device_);
    };
    for (const auto& [name, recipe] : book.clips) {
        if (stop_) return;
        deliver(name, audio::Clip::fromFloats(audio::renderClip(recipe, rate)));
    }
    for (const auto& [name, recipe] : book.music) {
        if (stop_) return;
        deliver(name, audio::renderMusic(recipe, rate));
    }
    SDL_LockAudioDevice(device_);
    mixer_->finishLoading();
    SDL_UnlockAudioDevice(device_);
    // The last of the start's work: what the recipes' buffers took goes back.
    settleHeaps();
}

SdlAudio::~SdlAudio() {
    stop_ = true;
    // A game that ends before its first frame lets the worker through to stop.
    if (notBefore_) notBefore_->open();
    if (worker_.joinable()) worker_.join();
    if (device_) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::callback(void* self, unsigned char* stream, int bytes) {
    auto* a = static_cast<SdlAudio*>(self);
    a->mixer_->mix(reinterpret_cast<float*>(stream), bytes / int(2 * sizeof(float)));
}

int SdlAudio::sampleRate() const { return mixer_->sampleRate(); }

void SdlAudio::playOneShot(std::string_view clip, float volume, float pan) {
    SDL_LockAudioDevice(device_);
    mixer_->playOneShot(clip, volume, audio::Pan::of(pan));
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

void SdlAudio::setMusicVolume(float volume) {
    // The player's volume scales the music's level in the mix.
    SDL_LockAudioDevice(device_);
    mixer_->setVolumes(effectsLevel_, musicLevel_ * volume);
    SDL_UnlockAudioDevice(device_);
}

void SdlAudio::pauseDevice(bool paused) { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }

SoundFile readSoundFile(const std::string& soundsPath) {
    SoundFile f;
    f.ok = audio::loadSoundBook(soundsPath, f.book, f.error);
    return f;
}

AudioDevice openAudioDevice() {
    AudioDevice d;
    d.device = SdlAudio::openDevice(d.error);
    return d;
}

std::unique_ptr<audio::AudioOut> openAudioOrSilence(SoundFile sounds, AudioDevice ahead, std::shared_ptr<Gate> notBefore) {
    if (!sounds.ok) {
        std::fprintf(stderr, "skyshaft: %s; running silent\n", sounds.error.c_str());
        return std::make_unique<audio::NullAudio>();
    }
    if (!ahead.device) {
        std::fprintf(stderr, "skyshaft: %s; running silent\n", ahead.error.c_str());
        return std::make_unique<audio::NullAudio>();
    }
    ahead.device->start(sounds.book, std::move(notBefore));
    return std::move(ahead.device);
}

std::unique_ptr<audio::AudioOut> openAudioOrSilence(SoundFile sounds) {
    return openAudioOrSilence(std::move(sounds), openAudioDevice());
}

}  // namespace sky::sdl
