#include "platform/render/renderers.h"

#include "platform/render/camera.h"

#include <algorithm>

namespace sky {

namespace {
RegisterComponent<MeshRenderer> regMesh;
RegisterComponent<TrailRenderer> regTrail;
}  // namespace

void MeshRenderer::define(Kind<MeshRenderer>& f) {
    f.field("mesh", &MeshRenderer::mesh).field("material", &MeshRenderer::material)
        .field("opacity", &MeshRenderer::opacity).range(0, 1)
        .field("drawScale", &MeshRenderer::drawScale).range(0, 1000)
        .field("flash", &MeshRenderer::flash).range(0, 1);
}

render::Material MeshRenderer::drawnMaterial() const {
    render::Material m = material;
    // Clips may overshoot their keys (an eased pop): keep the drawn values in range.
    if (float f = std::clamp(flash, 0.f, 1.f); f > 0) {
        m.color.r += (1 - m.color.r) * f;
        m.color.g += (1 - m.color.g) * f;
        m.color.b += (1 - m.color.b) * f;
        m.glow += f;
    }
    m.color.a *= std::clamp(opacity, 0.f, 1.f);
    return m;
}

void TrailRenderer::define(Kind<TrailRenderer>& f) {
    f.field("time", &TrailRenderer::time).range(0, 60).field("width", &TrailRenderer::width).range(0, 1000).field("material", &TrailRenderer::material);
}

void TrailRenderer::update() {
    // Only an enabled trail gets ticks, so a trail switched off stops growing.
    // The ribbon follows the object where it is drawn, so its head stays on it.
    double now = engine().time();
    points_.push_back({gameObject()->drawPosition(), 0});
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
        Mat4 model = o->drawMatrix();
        if (mr->drawScale != 1) {
            const float k = std::max(mr->drawScale, 0.f);
            for (int i = 0; i < 12; ++i) model.m[i] *= k;  // the three axes, not the place
        }
        f.items.push_back({mr->mesh, model, mr->drawnMaterial()});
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
