#include "platform/render/renderers.h"

#include "platform/render/camera.h"

namespace sky {

namespace {
RegisterComponent<MeshRenderer> regMesh;
RegisterComponent<TrailRenderer> regTrail;
}  // namespace

void MeshRenderer::define(Kind<MeshRenderer>& f) {
    f.field("mesh", &MeshRenderer::mesh).field("material", &MeshRenderer::material);
}

void TrailRenderer::define(Kind<TrailRenderer>& f) {
    f.field("time", &TrailRenderer::time).range(0, 60).field("width", &TrailRenderer::width).range(0, 1000).field("material", &TrailRenderer::material);
}

void TrailRenderer::update() {
    // Only an enabled trail gets ticks, so a trail switched off stops growing.
    double now = engine().time();
    points_.push_back({gameObject()->position(), 0});
    births_.push_back(now);
    while (!births_.empty() && now - births_.front() > double(time)) {
        births_.pop_front();
        points_.pop_front();
    }
}

namespace render {

RenderFrame collectFrame(Engine& e) {
    RenderFrame f;
    if (Camera* cam = Camera::main(e)) f.camera = cam->view();
    double now = e.time();
    for (MeshRenderer* mr : e.each<MeshRenderer>()) {
        if (!mr->enabled) continue;
        GameObject* o = mr->gameObject();
        if (!o->activeInHierarchy()) continue;
        f.items.push_back({mr->mesh, o->worldMatrix(), mr->material});
    }
    for (TrailRenderer* tr : e.each<TrailRenderer>()) {
        if (!tr->enabled || !tr->gameObject()->activeInHierarchy() || tr->points().size() < 2) continue;
        TrailItem t;
        t.width = tr->width;
        t.time = tr->time;
        t.color = tr->material.color;
        for (size_t i = 0; i < tr->points().size(); ++i)
            t.points.push_back({tr->points()[i].pos, float(now - tr->birthOf(i))});
        f.trails.push_back(std::move(t));
    }
    return f;
}

}  // namespace render
}  // namespace sky
