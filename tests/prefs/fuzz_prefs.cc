// libFuzzer target: any bytes as a records file are read or refused as damaged,
// never a crash, an exception or a hang; what is read holds only known keys, and
// a good file read again after being written gives the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/prefs/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const sky::PrefsKeySet known(sky::records::kAll.begin(), sky::records::kAll.end());
    std::string text(reinterpret_cast<const char*>(data), size);
    sky::PrefsValues values;
    std::string problem;
    sky::parsePrefsText(text, known, values, problem);
    for (const auto& [key, value] : values)
        if (!known.count(key)) std::abort();
    if (problem.empty() && !values.empty()) {
        // The store writes exactly this shape; it must read back the same.
        std::string again = "{\"values\":{";
        for (const auto& [key, value] : values)
            again += (again.size() > 11 ? "," : "") + ("\"" + key + "\":" + std::to_string(value));
        again += "},\"version\":1}";
        sky::PrefsValues reread;
        std::string problem2;
        sky::parsePrefsText(again, known, reread, problem2);
        if (!problem2.empty() || reread != values) std::abort();
    }
    return 0;
}
