#pragma once
// Finds the UI font on this machine. No font ships with the game: it comes from a
// Debian package (fonts-dejavu-core) at run time, or from a file named with --font.
#include <string>
#include <string_view>
#include <vector>

namespace sky::render {

struct FontLookup {
    std::string path;   // empty when nothing was found
    std::string error;  // one line saying what was tried, when nothing was found
};

// The standard places of a bold sans font, in the order they are tried.
const std::vector<std::string>& standardFontPaths();

// `overridePath` (from --font) wins and must be a readable file; otherwise the
// standard paths, then whatever fontconfig's fc-match offers for a bold sans.
FontLookup findFont(std::string_view overridePath);

// Every font to try, best first: `overridePath` (from --font) when given, then
// the readable standard paths. Fontconfig is asked only through
// fontconfigFont(), when none of these will do: it costs a process.
std::vector<std::string> fontCandidates(std::string_view overridePath);
// What fc-match offers for a bold sans outline font that can be read, or "".
std::string fontconfigFont();

}  // namespace sky::render
