#include "platform/render/render_system.h"

#include "platform/render/camera.h"
#include "platform/render/renderers.h"

namespace sky::render {

void gatherFrame(Engine& e, RenderFrame& out) {
    out.items.clear();
    out.trails.clear();
    out.ui.clear();
    if (Camera* cam = Camera::main()) out.camera = cam->view();
    else out.camera = CameraView{};
    const double now = e.time();
    for (Component* c : e.liveComponents()) {
        if (!c || !c->enabled) continue;
        GameObject* o = c->gameObject();
        if (o->isPrototype() || !o->activeInHierarchy()) continue;
        if (auto* m = dynamic_cast<MeshRenderer*>(c)) {
            out.items.push_back({m->mesh, o->worldMatrix(), m->material});
        } else if (auto* t = dynamic_cast<TrailRenderer*>(c)) {
            t->sample(o->position(), now, e.frameCount());
            if (t->pointCount() >= 2) out.trails.push_back(t->item(now));
        }
    }
    for (auto& f : frameContributors()) f(e, out);
}

void RenderSystem::draw(Engine& e) {
    gatherFrame(e, frame_);
    renderer_.draw(frame_);
    if (afterDraw) afterDraw();
}

}  // namespace sky::render
