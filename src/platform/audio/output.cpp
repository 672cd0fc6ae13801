#include "platform/audio/output.h"

namespace sky::audio {
namespace {
NullAudio g_silence;
AudioOut* g_output = &g_silence;
}  // namespace

AudioOut& output() { return *g_output; }
void setOutput(AudioOut* out) { g_output = out ? out : &g_silence; }

}  // namespace sky::audio
