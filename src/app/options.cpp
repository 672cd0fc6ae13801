/*
 * Reads the command line into an Options and holds the help text. parseOptions walks the arguments
 * once from left to right and stops at the first fault, with its reason in the result's error. A
 * value may follow its option as the next argument or after "=". The number helpers write their
 * result only on success, and an option given twice keeps its last value.
 */
#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace sky::app {

std::string usage() {
    return "usage: skyshaft [options]\n"
           "  --headless           run without window or sound (frames of exactly 1/60 s)\n"
           "  --seed N             seed of the game's random draws (default 1)\n"
           "  --until SECONDS      stop after this much game time\n"
           "  --scene 0|1          open on the menu (0) or the endless game (1); default: the menu\n"
           "                       in a window, the game headless\n"
           "  --script FILE        timed input script, one command a line: \"T command\"\n"
           "  --trace FILE|-       write what a player sees and hears as JSON lines\n"
           "  --prefs FILE         file of the stored records (default: the user's data directory)\n"
           "  --data DIR           the game's data folder\n"
           "  --autoplay           let a simple bot play through the touch input\n"
           "  --balance N          play N headless games with the bot on all cores and print\n"
           "                       a table of how they went (seeds from --seed, --until caps\n"
           "                       each game, 1200 s by default)\n"
           "  --fullscreen         open the window full screen\n"
           "  --font FILE          TrueType font for the game's texts\n"
           "  --bench-render       draw the heaviest scene repeatedly and report frame times\n"
           "  --help               show this text\n"
           "  --version            show the version\n";
}

namespace {
bool parseUint(const std::string& s, uint64_t& out) {
    // Digits only, because strtoull alone would take leading blanks and signs and turn "-1" into
    // the largest 64-bit number.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    if (errno == ERANGE || *end) return false;
    out = v;
    return true;
}
bool parseSeconds(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // strtod also reads "inf" and "nan", which isfinite refuses, and *end catches trailing text
    // such as the m in "2m". "1e3" is fine and means 1000.
    if (errno == ERANGE || *end || !std::isfinite(v) || v < 0) return false;
    out = v;
    return true;
}
}  // namespace

ParseResult parseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool hasInline = false;
        if (a.rfind("--", 0) == 0) {
            // The first "=" splits, so "--script=a=b" names the file "a=b".
            if (auto eq = a.find('='); eq != std::string::npos) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                hasInline = true;
            }
        }
        auto flag = [&](bool& b) {
            if (hasInline) {
                r.error = "option " + a + " takes no value";
                return;
            }
            b = true;
        };
        // Advancing i makes the outer loop skip the value. The next argument is taken whatever it
        // looks like: "--script --trace" names a file "--trace".
        auto take = [&]() -> bool {
            if (hasInline) return true;
            if (i + 1 >= args.size()) {
                r.error = "option " + a + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") flag(o.help);
        else if (a == "--version") flag(o.version);
        else if (a == "--headless") flag(o.headless);
        else if (a == "--fullscreen") flag(o.fullscreen);
        else if (a == "--autoplay") flag(o.autoplay);
        else if (a == "--bench-render") flag(o.benchRender);
        else if (a == "--seed") {
            // When take fails, the && keeps its message about the missing value from being
            // replaced by this one.
            if (take() && !parseUint(value, o.seed)) r.error = "--seed needs a whole number, got '" + value + "'";
        } else if (a == "--balance") {
            uint64_t v = 0;
            if (take()) {
                // The upper bound also keeps the cast to int exact.
                if (parseUint(value, v) && v >= 1 && v <= 1000000) o.balance = int(v);
                else r.error = "--balance needs a number of games from 1 to 1000000, got '" + value + "'";
            }
        } else if (a == "--until") {
            double v;
            if (take()) {
                if (parseSeconds(value, v)) o.until = v;
                else r.error = "--until needs a number of seconds, got '" + value + "'";
            }
        } else if (a == "--scene") {
            if (take()) {
                // Compares the whole text, so "01" is refused.
                if (value == "0" || value == "1") o.scene = value[0] - '0';
                else r.error = "--scene needs 0 (the menu) or 1 (the endless game), got '" + value + "'";
            }
        } else if (a == "--script") {
            if (take()) o.script = value;
        } else if (a == "--trace") {
            if (take()) o.trace = value;
        } else if (a == "--prefs") {
            if (take()) o.prefs = value;
        } else if (a == "--data") {
            if (take()) o.data = value;
        } else if (a == "--font") {
            if (take()) o.font = value;
        } else {
            // Quotes the argument as typed, with any "=value" that was cut from a; i still points
            // at it, as take has not run.
            r.error = "unknown option '" + args[i] + "'";
        }
        if (!r.error.empty()) return r;
        // Catches both "--font=" and an empty next argument. An empty string in Options stands for
        // an option not given, so an empty value would otherwise pass unnoticed.
        if ((a == "--script" || a == "--trace" || a == "--prefs" || a == "--data" || a == "--font") && value.empty()) {
            r.error = "option " + a + " needs a value";
            return r;
        }
    }
    return r;
}

}  // namespace sky::app
