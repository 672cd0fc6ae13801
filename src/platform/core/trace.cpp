/*
 * Builds one JSON object per trace line. A Line opens the object with time and event name, the
 * typed methods format their value and append it through raw(), and the destructor closes the
 * object and writes it out.
 */
#include "platform/core/trace.h"

#include <cmath>
#include <cstdio>

namespace sky {

std::string Trace::quote(std::string_view s) {
    std::string o = "\"";
    for (char c : s) {
        switch (c) {
            case '"': o += "\\\""; break;
            case '\\': o += "\\\\"; break;
            case '\n': o += "\\n"; break;
            case '\t': o += "\\t"; break;
            default:
                // Without the cast, UTF-8 bytes would be negative where char is signed and get
                // escaped as control characters.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char b[8];
                    std::snprintf(b, sizeof b, "\\u%04x", c);
                    o += b;
                } else {
                    o += c;
                }
        }
    }
    return o + "\"";
}

std::string Trace::number(double v) {
    // JSON has no NaN or infinity.
    if (!std::isfinite(v)) return "null";
    char b[64];
    std::snprintf(b, sizeof b, "%.3f", v);
    std::string s = b;
    // trim trailing zeros; never print "-0"
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    // 2.500 ends as 2.5, 3.000 as 3, and -0.0001 goes from -0.000 to -0 to 0.
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

Trace::Line::Line(Trace* t, std::string_view ev) : t_(t) {
    // With no trace the line stays inert: raw() and the destructor do nothing.
    if (!t_) return;
    buf_ = "{\"t\":" + number(t_->clock_ ? t_->clock_() : 0.0) + ",\"ev\":" + quote(ev);
}

// Clearing the source's pointer keeps the moved-from line from being written too.
Trace::Line::Line(Line&& o) noexcept : t_(o.t_), buf_(std::move(o.buf_)) { o.t_ = nullptr; }

Trace::Line::~Line() {
    if (!t_ || !t_->out_) return;
    buf_ += "}\n";
    *t_->out_ << buf_;
}

Trace::Line& Trace::Line::num(std::string_view k, double v) { return raw(k, number(v)); }
Trace::Line& Trace::Line::integer(std::string_view k, int64_t v) { return raw(k, std::to_string(v)); }
Trace::Line& Trace::Line::str(std::string_view k, std::string_view v) { return raw(k, quote(v)); }
Trace::Line& Trace::Line::boolean(std::string_view k, bool v) { return raw(k, v ? "true" : "false"); }
Trace::Line& Trace::Line::vec(std::string_view k, Vec3 v) {
    return raw(k, "[" + number(v.x) + "," + number(v.y) + "," + number(v.z) + "]");
}
// Appends `json` unescaped, so it must already be valid JSON.
Trace::Line& Trace::Line::raw(std::string_view k, std::string_view json) {
    if (!t_) return *this;
    buf_ += ",";
    buf_ += quote(k);
    buf_ += ":";
    buf_ += json;
    return *this;
}

}  // namespace sky
