#pragma once
// The OpenGL ES 3.0 renderer: draws a RenderFrame into the current context's
// default framebuffer, the 9:16 play area centred in the window and the camera's
// background colour around it. Needs a current GLES 3.0 context for its whole life.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/frame.h"
#include "platform/render/frame_prep.h"
#include "platform/render/gl/program_store.h"
#include "platform/render/gl/ui_pass.h"
#include "platform/render/text_layout.h"
#include "platform/render/view_math.h"

namespace sky::render {

class GlRenderer final : public Renderer {
public:
    // Builds the shaders and uploads the meshes; null with `error` set if the
    // context cannot do what we need. The linked programs are kept between runs in
    // `programFile` (see ProgramStore); empty keeps none.
    static std::unique_ptr<GlRenderer> create(std::string& error, std::filesystem::path programFile = {});
    ~GlRenderer() override;

    // The UI font; until one is set, texts are skipped and rects still draw.
    void setFont(const FontAtlas& atlas);
    // Size of the window's drawable in pixels; call it whenever the window changes.
    void setWindowSize(int width, int height);
    PlayArea playArea() const { return area_; }
    ScreenSize screen() const { return {area_.width, area_.height}; }
    ScreenSize windowSize() const { return {windowW_, windowH_}; }

    void draw(const RenderFrame& frame) override;

    // Waits until everything drawn so far is on the picture (for timing).
    void finish() const;
    // Sets what has been asked so far to be drawn, without waiting for it.
    void flush() const;
    // Measuring only: waits for the GPU at the end of every pass, so that a profile
    // charges each pass with its own rasterising (a software GL draws late otherwise).
    void setFinishEachPass(bool on) { finishEachPass_ = on; }

    // The play area as drawn by the last draw(), RGBA, rows top-down. Call before
    // the window is swapped.
    std::vector<uint8_t> readPlayArea() const;
    // The same for the whole window, play area and the margins around it.
    std::vector<uint8_t> readWindow() const;

    struct Stats {
        int drawCalls = 0;
        int instances = 0;
        int trailTriangles = 0;
        int uiQuads = 0;
        // The 3D scene and its bloom were the same as the last frame's, so the
        // last frame's were shown again instead of drawn anew.
        bool sceneKept = false;
        // With finishEachPass: milliseconds each pass took, drawn and rasterised,
        // by kPassNames (a pass not run this frame took 0).
        double passMs[7] = {};
    };
    static constexpr const char* kPassNames[7] = {"clear", "opaque", "trails", "transparent",
                                                  "bloom", "composite", "ui"};
    const Stats& lastStats() const { return stats_; }
    // How many of the programs so far came back from the program file, and how
    // many were built from source.
    ProgramCounts programCounts() const;

    struct Impl;
    struct Pass;

private:
    explicit GlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    PlayArea area_{};
    int windowW_ = 0, windowH_ = 0;
    Stats stats_;
    PreparedScene prepared_, previous_;
    // What the kept scene targets hold, to tell whether a frame's scene is the same.
    struct SceneKey {
        bool valid = false;
        bool post = false;
        Mat4 viewProj;
        Color background;
        int width = 0, height = 0;
    } kept_;
    FontAtlas fontAtlas_;
    std::unique_ptr<UiPass> uiPass_;
    bool finishEachPass_ = false;
    std::chrono::steady_clock::time_point passStart_;
};

// Writes RGBA pixels (rows top-down) as a PNG; false if the file cannot be written.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace sky::render
