// libFuzzer target: any bytes as an input script, checked against every command
// the game knows, are accepted or refused with a ScriptError that names the line
// and quotes a short excerpt; never a crash, another exception or a hang.
// Accepted lines carry only finite single-precision numbers.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/options.h"
#include "app/script.h"
#include "app/session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::unique_ptr<sky::app::Session> session = [] {
        sky::app::Options o;
        o.headless = true;
        return std::make_unique<sky::app::Session>(o);
    }();
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto lines = sky::app::parseScript(text, "fuzz", session->commands());
        for (const auto& l : lines)
            if (!std::isfinite(l.t) || l.t < 0 || l.t > double(FLT_MAX)) std::abort();
    } catch (const sky::app::ScriptError& e) {
        if (std::string(e.what()).rfind("fuzz:", 0) != 0 || std::string(e.what()).size() > 400) std::abort();
    }
    return 0;
}
