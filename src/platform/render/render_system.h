#pragma once
// Gathers what the scene shows into a RenderFrame and hands it to a renderer, as
// the drawing step of the frame.
#include <functional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/frame.h"

namespace sky::render {

// Facilities that draw on top of the scene (the UI layer) add their items here.
using FrameContributor = std::function<void(Engine&, RenderFrame&)>;
inline std::vector<FrameContributor>& frameContributors() {
    static std::vector<FrameContributor> list;
    return list;
}
struct RegisterFrameContributor {
    explicit RegisterFrameContributor(FrameContributor f) { frameContributors().push_back(std::move(f)); }
};

// The scene as collectFrame() (renderers.h) sees it, then what the contributors add.
void gatherFrame(Engine& e, RenderFrame& out);

// The engine's render service. The window backend installs it with its GL renderer;
// a headless run installs none and so gathers and draws nothing.
class RenderSystem final : public EngineSystem {
public:
    static constexpr ServiceSlot kSlot = ServiceSlot::Render;
    explicit RenderSystem(Renderer& r) : renderer_(r) {}
    void draw(Engine& e) override;
    // Runs with each gathered frame just before it is drawn (glyphs baked on demand).
    std::function<void(const RenderFrame&)> beforeDraw;
    // Runs right after each frame is drawn, before it is shown (screenshots).
    std::function<void()> afterDraw;
    const RenderFrame& lastFrame() const { return frame_; }

private:
    Renderer& renderer_;
    RenderFrame frame_;
};

}  // namespace sky::render
