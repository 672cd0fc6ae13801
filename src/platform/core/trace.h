#pragma once
// The trace: what a player could see or hear, one JSON object a line. The engine
// layer writes it; game classes never do. Numbers are printed with fixed precision
// so that two runs with the same seed and script give the same bytes.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/core/math.h"

namespace sky {

class Trace {
public:
    class Line {
    public:
        Line(Trace* t, std::string_view ev);
        Line(Line&&) noexcept;
        Line(const Line&) = delete;
        ~Line();
        Line& num(std::string_view key, double v);
        Line& integer(std::string_view key, int64_t v);
        Line& str(std::string_view key, std::string_view v);
        Line& boolean(std::string_view key, bool v);
        Line& vec(std::string_view key, Vec3 v);
        Line& raw(std::string_view key, std::string_view json);

    private:
        Trace* t_;
        std::string buf_;
    };

    void setSink(std::ostream* out) { out_ = out; }
    bool enabled() const { return out_ != nullptr; }
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }
    Line line(std::string_view ev) { return Line(enabled() ? this : nullptr, ev); }

    static std::string quote(std::string_view s);
    static std::string number(double v);

private:
    std::ostream* out_ = nullptr;
    std::function<double()> clock_;
};

}  // namespace sky
