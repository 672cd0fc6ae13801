#include "platform/sdl/gl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>
#include <string>

#include "platform/core/background.h"

namespace sky::sdl {
namespace {

constexpr int kIconSize = 64;

// The window icon, drawn by our own code: the ship's arrow in neon cyan on a
// dark rounded square, with a soft glow around it. RGBA, a byte each.
std::vector<Uint32> iconPixels() {
    constexpr int N = kIconSize;
    // The ship's outline seen from above, in icon units (0..1, y up), right half.
    const float right[][2] = {{0.5f, 0.92f}, {0.58f, 0.58f}, {0.88f, 0.24f}, {0.83f, 0.16f},
                              {0.62f, 0.3f}, {0.59f, 0.16f}, {0.5f, 0.24f}};
    std::vector<std::pair<float, float>> poly;
    for (auto& p : right) poly.push_back({p[0], p[1]});
    for (int i = int(std::size(right)) - 2; i >= 1; --i) poly.push_back({1 - right[i][0], right[i][1]});
    // Inside the outline: an odd number of its crossings with the sample's height
    // lie to the sample's right. Along one height they are the same for every
    // sample, so they are worked out once a line.
    struct Crossings {
        float x[16];
        int n = 0;
        bool inside(float at) const {
            bool in = false;
            for (int i = 0; i < n; ++i) in ^= at < x[i];
            return in;
        }
    };
    auto crossings = [&](float y) {
        Crossings c;
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
            auto [xi, yi] = poly[i];
            auto [xj, yj] = poly[j];
            if ((yi > y) != (yj > y)) c.x[c.n++] = (xj - xi) * (y - yi) / (yj - yi) + xi;
        }
        return c;
    };
    std::vector<Uint32> px(N * N);
    for (int y = 0; y < N; ++y) {
        const float v = 1 - (float(y) + 0.5f) / N;
        Crossings lines[7];  // this line's height, and three above and below for the glow
        for (int l = -3; l <= 3; ++l) lines[l + 3] = crossings(v + float(l) * 0.012f);
        for (int x = 0; x < N; ++x) {
            float u = (float(x) + 0.5f) / N;
            // Rounded square: distance outside a square inset by the corner radius.
            float dx = std::max(std::abs(u - 0.5f) - 0.36f, 0.f), dy = std::max(std::abs(v - 0.5f) - 0.36f, 0.f);
            bool inSquare = dx * dx + dy * dy < 0.14f * 0.14f;
            // Glow: how many nearby samples fall inside the ship.
            int near = 0;
            for (int k = -3; k <= 3; ++k)
                for (const Crossings& line : lines) near += line.inside(u + float(k) * 0.012f);
            float glow = float(near) / 49.f;
            Uint8 r = Uint8(12 + 40 * glow), g = Uint8(10 + 170 * glow), b = Uint8(36 + 180 * glow), a = inSquare ? 255 : 0;
            if (lines[3].inside(u)) r = 170, g = 245, b = 255;
            px[size_t(y * N + x)] = Uint32(a) << 24 | Uint32(b) << 16 | Uint32(g) << 8 | r;
        }
    }
    return px;
}

void setIcon(SDL_Window* w, std::vector<Uint32> px) {
    constexpr int N = kIconSize;
    SDL_Surface* icon = SDL_CreateRGBSurfaceFrom(px.data(), N, N, 32, N * 4, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
    if (!icon) return;
    SDL_SetWindowIcon(w, icon);
    SDL_FreeSurface(icon);
}

}  // namespace

// The icon's glow samples the ship's outline some fifty times a pixel: a worker
// draws it while the window and its context come up, and the window wears it
// from its first frame shown on, so the first frame does not wait for it.
struct GlWindow::Icon {
    Background<std::vector<Uint32>> pixels{[](bool) { return iconPixels(); }, true};
};

void useOffscreenSoftwareGl() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_GLES_VERSION_OVERRIDE", "3.0", 0);
}

std::unique_ptr<GlWindow> GlWindow::open(const WindowOptions& o, std::string& error) {
    // The event pump turns mouse presses into the first finger itself, and a real
    // touch screen must not send each press twice (once more as an emulated mouse).
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Left to itself SDL falls back to its offscreen driver when there is no
    // display, and a game nobody can see would run; only tests ask for that.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool chosen = asked && *asked;
#ifndef __ANDROID__
    if (!chosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        error = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
#endif
    auto icon = std::make_unique<Icon>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display (") + SDL_GetError() + ")";
        return nullptr;
    }
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!chosen && (driver == "offscreen" || driver == "dummy")) {
        error = "no display (only SDL's " + driver + " driver is available)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, o.depth ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED, width = o.width, height = o.height;
    SDL_DisplayMode desktop;
    if (o.fullscreen && SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        // Full screen is the window manager's to grant; without one, a window of
        // the phone's size would stay so while SDL reports the screen's size, and
        // the game would draw into a corner. A window that is the screen already
        // fills it either way.
        x = y = 0;
        width = desktop.w;
        height = desktop.h;
    }
    SDL_Window* w = SDL_CreateWindow(o.title.c_str(), x, y, width, height, flags);
    if (!w) {
        error = std::string("cannot open a window (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        error = std::string("no OpenGL ES 3.0 context (") + SDL_GetError() + ")";
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    SDL_GL_MakeCurrent(w, ctx);
    if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    std::unique_ptr<GlWindow> out(new GlWindow);
    out->window_ = w;
    out->context_ = ctx;
    out->icon_ = std::move(icon);
    return out;
}

GlWindow::GlWindow() = default;

GlWindow::~GlWindow() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void GlWindow::drawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(window_), &width, &height);
}

void GlWindow::swap() {
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
    if (icon_) {
        setIcon(static_cast<SDL_Window*>(window_), icon_->pixels.take());
        icon_.reset();
    }
}

}  // namespace sky::sdl
