#pragma once
// Reads the sound recipes (data/sounds.json) and synthesizes every clip from them.
#include <string>
#include <string_view>

#include "platform/audio/mixer.h"
#include "platform/audio/synth.h"

namespace sky::audio {

// False with a one-line `error` naming the file, the place in it and the field when
// the text is not a valid recipe book; `out` is then left as it was.
bool parseSoundBook(std::string_view text, const std::string& fileName, SoundBook& out, std::string& error);
bool loadSoundBook(const std::string& path, SoundBook& out, std::string& error);

// Every effect clip and music loop of the book, at `sampleRate`.
ClipBank synthesizeAll(const SoundBook& book, int sampleRate);

}  // namespace sky::audio
