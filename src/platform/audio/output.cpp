/*
 * Looks up the engine's audio service and installs a silent one if absent.
 */
#include "platform/audio/output.h"

#include "platform/core/engine.h"

namespace sky::audio {

AudioOut& output(Engine& e) {
    if (AudioOut* out = e.find<AudioOut>()) return *out;
    return e.install<AudioOut>(std::make_unique<NullAudio>());
}

}  // namespace sky::audio
