#pragma once
// What the kill test and its child process prefs_writer agree on.

#include <cstdint>
#include <string>

#include "platform/prefs/prefs.h"

namespace sky::test {

struct WriterRecord {
    int64_t steadyNs;  // steady clock (CLOCK_MONOTONIC, shared by all processes)
    int32_t kind;
    int32_t value;
};

constexpr int32_t kStarted = 1;  // value: "counter" as the child found it
constexpr int32_t kWrote = 2;    // value: the "counter" just written

constexpr const char* kCounterKey = "counter";
constexpr int kFillerCount = 30;
inline std::string fillerKey(int i) { return "filler" + std::to_string(i); }
inline int32_t fillerValue(int i) { return i * 1000 + 7; }
// A key whose value the test spoils to damage the file before a start.
constexpr const char* kBrokenKey = "broken";

// The keys both sides store.
inline FilePrefsOptions writerKeys() {
    FilePrefsOptions o;
    o.keys = {kCounterKey, kBrokenKey};
    for (int i = 0; i < kFillerCount; ++i) o.keys.push_back(fillerKey(i));
    return o;
}

}  // namespace sky::test
