#pragma once
// Whether the app has the player's attention. The platform reports when the window
// loses focus, is minimised or the app goes to the background, and when it is back
// (the window backend's events, or the script's "T focus lost|gained"). While it
// is away the sound is muted and the records are flushed at once, since a phone may
// end an app in the background without a word. What a game does about it is the
// game's: it reads losses() and pauses itself.
//
// The trace shows each change: {"ev":"focus","state":"lost"} / "gained".
#include <cstdint>

#include "platform/core/engine.h"

namespace sky::input {

class Focus {
public:
    static Focus& instance();

    void lost(Engine& e);
    void gained(Engine& e);
    bool focused() const { return focused_; }
    // How many times focus has been lost so far (a game compares it with the count
    // it saw last).
    uint64_t losses() const { return losses_; }
    // A new run starts focused.
    void reset();

private:
    bool focused_ = true;
    uint64_t losses_ = 0;
};

}  // namespace sky::input
