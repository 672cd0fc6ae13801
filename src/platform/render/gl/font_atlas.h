#pragma once
// The UI font: FreeType (a library made for fonts from anywhere) rasterises each
// glyph into the signed-distance atlas the first time a text needs it, so a start
// bakes only what the first screen shows.
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/text_layout.h"

namespace sky::render {

class GlyphAtlas {
public:
    // Null, with one line in `error` naming the file, when FreeType cannot load
    // it as a scalable font or it has almost none of the glyphs the game needs.
    static std::unique_ptr<GlyphAtlas> open(const std::string& path, std::string& error);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Bakes the glyphs of these texts that are not in the atlas yet. True when
    // the atlas changed and must be handed to the renderer again. A glyph the
    // font lacks, or one that no longer fits, draws as '?'.
    bool need(std::string_view utf8);
    bool need(const std::vector<UiItem>& items);

    const FontAtlas& atlas() const;
    const std::string& path() const;

private:
    struct Impl;
    explicit GlyphAtlas(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The first of `paths` that FreeType loads; one line on `warnings` for each one
// refused before it. Null, with `error`, when none loads.
std::unique_ptr<GlyphAtlas> openFirstFont(const std::vector<std::string>& paths, std::ostream& warnings,
                                          std::string& error);

// The game's font: --font's file when given, else the standard places, else
// what fontconfig offers; each one FreeType refuses is named on `warnings` in one
// line and the next is tried.
std::unique_ptr<GlyphAtlas> openGameFont(std::string_view overridePath, std::ostream& warnings, std::string& error);

// Printable ASCII, the letters the game's own texts are written in. A start with
// a core to spare bakes them all beside the window, so that no screen waits for one.
std::string_view printableAscii();

// Every glyph the game's texts may use (printable ASCII, Latin-1 and a few
// symbols), baked at once: for tools and tests that want a fixed atlas.
bool bakeFontAtlas(const std::string& path, FontAtlas& out, std::string& error);

}  // namespace sky::render
