// Child process of the kill test: keeps writing an increasing "counter" to a
// FilePrefs until it is killed, and reports each write on stdout (a pipe) with
// the moment the write returned, so the test knows what a kill may lose.
//
// usage: prefs_writer <prefs file> [flush]
// With "flush" it flushes after every write, so it spends nearly all its time
// inside a save and most kills land in the middle of one.
// Each report is one fixed-size record, written with one write() call of less
// than PIPE_BUF bytes, so a kill never leaves half a record in the pipe.

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/prefs/prefs.h"
#include "prefs_writer_protocol.h"

namespace {

bool report(int32_t kind, int32_t value) {
    sky::test::WriterRecord r{};
    r.steadyNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
    r.kind = kind;
    r.value = value;
    return ::write(STDOUT_FILENO, &r, sizeof r) == static_cast<ssize_t>(sizeof r);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "flush")) {
        std::fprintf(stderr, "usage: %s <prefs file> [flush]\n", argv[0]);
        return 2;
    }
    const bool flushEach = argc == 3;
    sky::FilePrefs prefs(argv[1], std::cerr, sky::test::writerKeys());
    const int32_t start = prefs.getInt(sky::test::kCounterKey);
    if (!report(sky::test::kStarted, start)) return 3;
    // Keys that never change: a torn or half-merged save would lose them.
    for (int i = 0; i < sky::test::kFillerCount; ++i)
        prefs.setInt(sky::test::fillerKey(i), sky::test::fillerValue(i));

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const timespec pause{0, 1'000'000};  // about a thousand writes a second
    for (int32_t v = start + 1; std::chrono::steady_clock::now() < giveUp; ++v) {
        prefs.setInt(sky::test::kCounterKey, v);
        if (flushEach) prefs.flush();
        if (!report(sky::test::kWrote, v)) return 3;
        if (!flushEach) ::nanosleep(&pause, nullptr);
    }
    return 4;  // never killed: the test has gone away
}
