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
// The output set last (the silent one when none is), behind the mute.
AudioOut* device();

// While muted (a full-screen advertisement is up) the game is silent whatever
// its switches say: one-shots play nothing and the music is off; unmuted, the
// switches count again. Muting is not a switch of the game's own.
void setMuted(bool muted);
bool muted();

// Sets an output for a scope and puts the previous one back after it.
class ScopedOutput {
public:
    explicit ScopedOutput(AudioOut* out) : previous_(device()) { setOutput(out); }
    ~ScopedOutput() { setOutput(previous_); }
    ScopedOutput(const ScopedOutput&) = delete;
    ScopedOutput& operator=(const ScopedOutput&) = delete;

private:
    AudioOut* previous_;
};

}  // namespace sky::audio
