#pragma once
// Rasterises a TrueType font into the UI's glyph atlas with stb_truetype.
#include <string>

#include "platform/render/text_layout.h"

namespace sky::render {

// Bakes signed distance fields of the printable ASCII and Latin-1 glyphs (and a few
// symbols the HUD may use). False with a one-line `error` when the file is no font.
bool bakeFontAtlas(const std::string& path, FontAtlas& out, std::string& error);

}  // namespace sky::render
