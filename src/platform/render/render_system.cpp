/*
 * Rebuilds the kept frame on each draw and hands it to the renderer between two optional hooks.
 */
#include "platform/render/render_system.h"

#include "platform/render/renderers.h"

namespace sky::render {

void gatherFrame(Engine& e, RenderFrame& out) {
    // Assigning replaces the previous frame's contents, so contributors must add theirs
    // afterwards.
    out = collectFrame(e);
    for (auto& f : frameContributors()) f(e, out);
}

void RenderSystem::draw(Engine& e) {
    gatherFrame(e, frame_);
    if (beforeDraw) beforeDraw(frame_);
    renderer_.draw(frame_);
    if (afterDraw) afterDraw();
}

}  // namespace sky::render
