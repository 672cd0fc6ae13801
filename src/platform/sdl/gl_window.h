#pragma once
// A window with an OpenGL ES 3.0 context, through SDL2. Nothing of SDL shows in
// this header, so tests and the app use it without SDL's include paths.
#include <memory>
#include <string>

#include "platform/core/screen.h"

namespace sky::sdl {

struct WindowOptions {
    std::string title = "Skyshaft";
    int width = kReferenceWidth, height = kReferenceHeight;  // portrait, like a phone
    bool fullscreen = false;
    bool resizable = true;
    bool vsync = true;
    bool hidden = false;            // tests and benchmarks need no visible window
    // The game draws its scene into targets of its own and never reads the
    // window's depth: a depth buffer there would only take memory and make the
    // UI drawn over the picture dearer. A program drawing into the window asks.
    bool depth = false;
};

class GlWindow {
public:
    // Initialises SDL's video (with the hints the game needs) and opens the window
    // with a current context. Null with a one-line `error` when there is no display
    // or no GLES 3.0.
    static std::unique_ptr<GlWindow> open(const WindowOptions& options, std::string& error);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    void drawableSize(int& width, int& height) const;
    void swap();
    // The SDL_Window*, for the event loop of the sdl backend.
    void* handle() const { return window_; }

private:
    struct Icon;
    GlWindow();
    void* window_ = nullptr;
    void* context_ = nullptr;
    std::unique_ptr<Icon> icon_;  // drawn beside the start, worn after the first frame
};

// For tests and benchmarks: render offscreen through Mesa's software rasteriser
// with nothing newer than GLES 3.0, and no sound device. Sets environment
// variables that are not already set; call before anything opens SDL.
void useOffscreenSoftwareGl();

}  // namespace sky::sdl
