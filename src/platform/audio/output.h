#pragma once
// The sound output the game's audio sources play through. The window backend puts
// the device here for the length of a run; otherwise sound goes nowhere. A
// headless run may put a tracing output here instead.
#include "platform/audio/audio.h"

namespace sky::audio {

// Never null: the silent output when nothing else is set.
AudioOut& output();
// `out` is not owned and must outlive its use; null restores the silent output.
void setOutput(AudioOut* out);

// Sets an output for a scope and puts the previous one back after it.
class ScopedOutput {
public:
    explicit ScopedOutput(AudioOut* out) : previous_(&output()) { setOutput(out); }
    ~ScopedOutput() { setOutput(previous_); }
    ScopedOutput(const ScopedOutput&) = delete;
    ScopedOutput& operator=(const ScopedOutput&) = delete;

private:
    AudioOut* previous_;
};

}  // namespace sky::audio
