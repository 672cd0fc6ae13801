/*
 * Searches for a usable font file by probing paths on disk, with fontconfig as the last resort
 * because asking it starts a process. findFont settles on one path or an error, while
 * fontCandidates and fontconfigFont give a caller the same sources in steps, to move on when a
 * font fails to load. Nothing here parses a font: only readability and, for fontconfig's answer,
 * the file extension are checked.
 */
#include "platform/render/font_path.h"

#include <cstdio>
#include <fstream>

namespace sky::render {
namespace {

bool readable(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // Peeking makes the stream read a byte, so an empty file is refused although it opens well.
    return f.good() && f.peek() != std::ifstream::traits_type::eof();
}

bool looksLikeOutlineFont(const std::string& path) {
    // Bitmap fonts (pcf, bdf) cannot be rasterised at any size.
    for (const char* ext : {".ttf", ".otf", ".ttc", ".TTF", ".OTF"})
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ext) == 0) return true;
    return false;
}

std::string askFontconfig() {
    FILE* p = popen("fc-match -f '%{file}' 'DejaVu Sans:style=Bold' 2>/dev/null", "r");
    // A missing fc-match does not end here: the shell still starts, its complaint is discarded and
    // the output stays empty.
    if (!p) return {};
    std::string out;
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

const std::vector<std::string>& standardFontPaths() {
    static const std::vector<std::string> paths{
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
        "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf",
        "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf",
        "/system/fonts/Roboto-Bold.ttf",  // Android
    };
    return paths;
}

std::vector<std::string> fontCandidates(std::string_view overridePath) {
    std::vector<std::string> out;
    // Added without a readability check, unlike the standard paths; the loop below skips the same
    // path so it is not listed twice.
    if (!overridePath.empty()) out.emplace_back(overridePath);
    for (const std::string& p : standardFontPaths())
        if (p != overridePath && readable(p)) out.push_back(p);
    return out;
}

std::string fontconfigFont() {
    std::string fc = askFontconfig();
    // fc-match answers with its nearest match, which may be another family or a bitmap font, hence
    // the extension check.
    return !fc.empty() && looksLikeOutlineFont(fc) && readable(fc) ? fc : std::string();
}

FontLookup findFont(std::string_view overridePath) {
    if (!overridePath.empty()) {
        std::string p(overridePath);
        if (readable(p)) return {p, {}};
        // An unreadable override ends the search instead of falling back to another font.
        return {{}, "font file '" + p + "' cannot be read (given with --font)"};
    }
    for (const std::string& p : standardFontPaths())
        if (readable(p)) return {p, {}};
    std::string fc = askFontconfig();
    if (!fc.empty() && looksLikeOutlineFont(fc) && readable(fc)) return {fc, {}};
    return {{},
            "no font found (tried " + standardFontPaths().front() +
                ", the other standard paths and fc-match); install fonts-dejavu-core or pass --font FILE"};
}

}  // namespace sky::render
