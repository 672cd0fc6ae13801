/*
 * Keeps one process-wide focus flag and does the trace, mute and flush work only when a report
 * changes that flag.
 */
#include "platform/input/focus.h"

#include "platform/audio/output.h"
#include "platform/prefs/prefs.h"

namespace sky::input {

Focus& Focus::instance() {
    static Focus f;
    return f;
}

// losses_ is left alone, so the count never falls between runs.
void Focus::reset() { focused_ = true; }

void Focus::lost(Engine& e) {
    if (!focused_) return;
    focused_ = false;
    ++losses_;
    e.trace().line("focus").str("state", "lost");
    audio::output().setMuted(true);
    e.prefs().flush();
}

void Focus::gained(Engine& e) {
    if (focused_) return;
    focused_ = true;
    e.trace().line("focus").str("state", "gained");
    audio::output().setMuted(false);
}

}  // namespace sky::input
