// libFuzzer target: any bytes as the sound recipes are read or refused with a
// one-line error naming the file, never a crash, an exception or a hang; what is
// read is synthesized (at a low rate, to keep each input quick).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/audio/sound_book.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    sky::audio::SoundBook book;
    std::string error;
    if (!sky::audio::parseSoundBook(text, "fuzz.json", book, error)) {
        if (error.rfind("fuzz.json: ", 0) != 0 || error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    sky::audio::synthesizeAll(book, 200);
    return 0;
}
