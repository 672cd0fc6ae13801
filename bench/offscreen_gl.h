#pragma once
// The window and renderer the drawing benchmarks share: a hidden window on
// Mesa's software GL (offscreen unless SDL_VIDEODRIVER says otherwise), vsync
// off, the game's font baked, made once per process.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/font_path.h"
#include "platform/render/gl/font_atlas.h"
#include "platform/render/gl/gl_renderer.h"
#include "platform/sdl/gl_window.h"

namespace sky::bench {

struct Gl {
    std::unique_ptr<sdl::GlWindow> window;
    std::unique_ptr<render::GlRenderer> renderer;
};

inline void useSoftwareGl() {
    if (!std::getenv("SDL_VIDEODRIVER")) sdl::useOffscreenSoftwareGl();
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
}

inline Gl openOffscreenGl() {
    Gl out;
    useSoftwareGl();
    std::string error;
    out.window = sdl::GlWindow::open({.vsync = false, .hidden = true}, error);
    if (!out.window) return out;
    out.renderer = render::GlRenderer::create(error);
    render::FontAtlas atlas;
    if (out.renderer && render::bakeFontAtlas(render::findFont("").path, atlas, error)) out.renderer->setFont(atlas);
    int w = 0, h = 0;
    out.window->drawableSize(w, h);
    if (out.renderer) out.renderer->setWindowSize(w, h);
    return out;
}

// A window of the same kind for plain GL that draws into it with a depth
// buffer, as an ordinary program does; its context is current until it closes.
inline std::unique_ptr<sdl::GlWindow> openPlainGlWindow() {
    useSoftwareGl();
    std::string error;
    return sdl::GlWindow::open({.vsync = false, .hidden = true, .depth = true}, error);
}

}  // namespace sky::bench
