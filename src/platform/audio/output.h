#pragma once
// The sound output the game's audio sources play through: the engine's audio
// service. The window backend installs its device for the length of a run; a
// headless run may install a tracing output; otherwise sound goes nowhere.
#include "platform/audio/audio.h"

namespace sky {
class Engine;
}

namespace sky::audio {

// The engine's output; the silent one, installed on first use, when no backend
// has installed another.
AudioOut& output(Engine& e);

}  // namespace sky::audio
