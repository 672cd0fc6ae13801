#include "platform/render/renderers.h"

namespace sky {

namespace {
RegisterComponent<MeshRenderer> regMesh;
RegisterComponent<TrailRenderer> regTrail;
}  // namespace

void MeshRenderer::fields(FieldList<MeshRenderer>& f) {
    f.add("mesh", &MeshRenderer::mesh).add("material", &MeshRenderer::material);
}

void TrailRenderer::fields(FieldList<TrailRenderer>& f) {
    f.add("time", &TrailRenderer::time)
        .add("width", &TrailRenderer::width)
        .add("minVertexDistance", &TrailRenderer::minVertexDistance)
        .add("material", &TrailRenderer::material);
}

void TrailRenderer::sample(Vec3 position, double now, uint64_t frame) {
    if (lastFrame_ + 1 != frame) points_.clear();
    lastFrame_ = frame;
    // Faded points go from the old end.
    size_t drop = 0;
    while (drop < points_.size() && now - points_[drop].born >= time) ++drop;
    points_.erase(points_.begin(), points_.begin() + long(drop));
    // The newest point follows the object; a new one starts once it has moved far
    // enough, so a slow object does not pile up points.
    if (points_.size() >= 2 && distance(points_[points_.size() - 2].pos, position) < minVertexDistance) {
        points_.back() = {position, now};
        return;
    }
    points_.push_back({position, now});
}

render::TrailItem TrailRenderer::item(double now) const {
    render::TrailItem t;
    t.width = width;
    t.time = time;
    t.color = material.color;
    t.points.reserve(points_.size());
    for (const Point& p : points_) t.points.push_back({p.pos, float(now - p.born)});
    return t;
}

}  // namespace sky
