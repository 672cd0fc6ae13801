#include "platform/render/frame_prep.h"

#include "platform/render/meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace sky::render {
namespace {

InstanceData toInstance(const DrawItem& item) {
    InstanceData d;
    std::memcpy(d.model, item.model.m, sizeof d.model);
    const Color& c = item.material.color;
    d.color[0] = c.r; d.color[1] = c.g; d.color[2] = c.b; d.color[3] = std::min(c.a, 1.f);
    d.params[0] = item.material.lit ? 1.f : 0.f;
    d.params[1] = std::clamp(item.material.glow, 0.f, 4.f);
    d.params[2] = d.params[3] = 0;
    return d;
}

bool isTransparent(const DrawItem& item) { return item.material.color.a < 0.999f; }

bool drawnCoarse(const DrawItem& item) {
    if (item.mesh != MeshKind::Sphere) return false;
    const float* m = item.model.m;
    float largest = std::max({m[0] * m[0] + m[1] * m[1] + m[2] * m[2], m[4] * m[4] + m[5] * m[5] + m[6] * m[6],
                              m[8] * m[8] + m[9] * m[9] + m[10] * m[10]});
    return largest < kSmallSphere * kSmallSphere;
}

// An unlit sphere shows one flat colour all over, so all a picture has of it is
// its outline: the disc where the cone from the camera touches it. That disc,
// facing the camera, covers the sphere's very pixels with a tenth of its
// triangles (a software rasteriser pays for each triangle, and again for every
// 4x4 block each one touches). Only a sphere scaled alike on its three axes has
// a round outline; the camera must stand outside it.
bool drawnAsDisc(const DrawItem& item, bool coarse, Vec3 camera) {
    if (item.mesh != MeshKind::Sphere || item.material.lit || coarse) return false;
    const float* m = item.model.m;
    const float sx = m[0] * m[0] + m[1] * m[1] + m[2] * m[2], sy = m[4] * m[4] + m[5] * m[5] + m[6] * m[6],
                sz = m[8] * m[8] + m[9] * m[9] + m[10] * m[10];
    if (std::fabs(sx - sy) > 1e-3f * sx || std::fabs(sx - sz) > 1e-3f * sx) return false;
    const float r = 0.5f * std::sqrt(sx);
    const Vec3 toCentre = Vec3{m[12], m[13], m[14]} - camera;
    return toCentre.sqrLength() > 1.0001f * r * r;
}

// The model matrix of that disc (the unit disc in the xy plane, seen from -z):
// at the sphere's nearest point, as wide as the cone is there, its z axis along
// the view. Its x, y and z turn as the mesh's do, so its corners keep their
// winding toward the camera.
Mat4 discFacing(const Mat4& sphere, Vec3 camera) {
    const float* m = sphere.m;
    const Vec3 centre{m[12], m[13], m[14]};
    const float r = 0.5f * std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    const Vec3 view = centre - camera;
    const float d = view.length();
    const Vec3 n = view * (1 / d);
    const float width = 2 * (d - r) * r / std::sqrt(d * d - r * r);
    const Vec3 side = cross(std::fabs(n.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0}, n).normalized();
    const Vec3 up = cross(n, side);
    const Vec3 at = centre - n * r;
    Mat4 out;
    const float cols[4][3] = {{side.x * width, side.y * width, side.z * width},
                              {up.x * width, up.y * width, up.z * width},
                              {n.x, n.y, n.z},
                              {at.x, at.y, at.z}};
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 3; ++k) out.m[c * 4 + k] = cols[c][k];
        out.m[c * 4 + 3] = c == 3 ? 1.f : 0.f;
    }
    return out;
}

// Opaque batches are ordered by this: mesh kind, then its variant, then unlit
// before lit.
size_t meshSlot(const DrawItem& item, bool coarse, bool disc) {
    return ((size_t(item.mesh) * 2 + (coarse ? 1 : 0)) * 2 + (disc ? 1 : 0)) * 2 +
           (item.material.lit ? 1 : 0);
}

}  // namespace

bool inView(const Mat4& viewProj, const Mat4& model) {
    const float* m = model.m;
    // Every built-in mesh fits in the unit box, so the box of the model's three
    // axes around its place holds it. Held against each of the six planes of the
    // view (from the rows of the matrix: w + x >= 0, w - x >= 0 and so on for y
    // and z), it is wholly outside when its middle lies farther out than its
    // half-extent along that plane's normal. A box rather than a ball round it:
    // the shaft's wall slabs are long and thin, and a ball as long as a slab
    // keeps the segments beside and behind the camera drawn.
    const Mat4& v = viewProj;
    for (int row = 0; row < 3; ++row) {
        for (float sign : {1.f, -1.f}) {
            float a = v.at(3, 0) + sign * v.at(row, 0), b = v.at(3, 1) + sign * v.at(row, 1);
            float c = v.at(3, 2) + sign * v.at(row, 2), d = v.at(3, 3) + sign * v.at(row, 3);
            float centre = a * m[12] + b * m[13] + c * m[14] + d;
            float half = 0.5f * (std::fabs(a * m[0] + b * m[1] + c * m[2]) + std::fabs(a * m[4] + b * m[5] + c * m[6]) +
                                 std::fabs(a * m[8] + b * m[9] + c * m[10]));
            if (centre < -half) return false;
        }
    }
    return true;
}

void prepareScene(const RenderFrame& frame, PreparedScene& out, const Mat4* cullWith) {
    out.instances.clear();
    out.batches.clear();
    out.trailVertices.clear();
    const auto& items = frame.items;
    Vec3 forward = frame.camera.rotation.rotate({0, 0, 1});
    auto skipped = [&](const DrawItem& it) {
        return it.material.color.a <= kInvisibleAlpha || it.mesh >= MeshKind::Count ||
               (cullWith && !inView(*cullWith, it.model));
    };

    // Opaque: grouped by mesh, nearest first within a group, so that the depth
    // test spares the pixels hidden behind what is already drawn. Ties keep the
    // scene's order.
    auto depthOf = [&](const DrawItem& it) {
        return dot(Vec3{it.model.m[12], it.model.m[13], it.model.m[14]} - frame.camera.position, forward);
    };
    size_t transparentCount = 0;
    auto& near = out.nearestFirst;
    near.clear();
    out.drawn.assign(items.size(), 0);
    for (uint32_t i = 0; i < items.size(); ++i) {
        const DrawItem& it = items[i];
        if (skipped(it)) continue;
        out.drawn[i] = 1;
        if (isTransparent(it)) ++transparentCount;
        else {
            const bool coarse = drawnCoarse(it);
            const bool disc = drawnAsDisc(it, coarse, frame.camera.position);
            near.push_back({uint32_t(meshSlot(it, coarse, disc)), depthOf(it), i});
        }
    }
    std::sort(near.begin(), near.end(), [](const PreparedScene::Near& a, const PreparedScene::Near& b) {
        if (a.slot != b.slot) return a.slot < b.slot;
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.index < b.index;
    });
    const auto opaqueCount = uint32_t(near.size());
    out.instances.resize(opaqueCount + transparentCount);
    for (uint32_t k = 0; k < opaqueCount; ++k) {
        const PreparedScene::Near& n = near[k];
        const size_t slot = n.slot;
        const bool disc = (slot / 2) % 2 == 1;
        out.instances[k] = toInstance(items[n.index]);
        if (disc) std::memcpy(out.instances[k].model, discFacing(items[n.index].model, frame.camera.position).m,
                              sizeof(InstanceData::model));
        if (k == 0 || near[k - 1].slot != n.slot)
            out.batches.push_back({MeshKind(slot / 8), (slot / 4) % 2 == 1, disc, slot % 2 == 1, false, k, 0});
        ++out.batches.back().count;
    }

    // Transparent: farthest from the camera first, so nearer glass blends over it.
    // Ties keep the scene's order, so a frame always draws the same way.
    auto& order = out.farthestFirst;
    order.clear();
    for (uint32_t i = 0; i < items.size(); ++i) {
        const DrawItem& it = items[i];
        if (!out.drawn[i] || !isTransparent(it)) continue;
        order.push_back({depthOf(it), i});
    }
    std::sort(order.begin(), order.end(), [](const PreparedScene::Far& a, const PreparedScene::Far& b) {
        return a.depth > b.depth || (a.depth == b.depth && a.index < b.index);
    });
    uint32_t at = opaqueCount;
    for (const PreparedScene::Far& f : order) {
        const DrawItem& it = items[f.index];
        bool coarse = drawnCoarse(it);
        const bool disc = drawnAsDisc(it, coarse, frame.camera.position);
        const bool lit = it.material.lit;
        if (out.batches.empty() || !out.batches.back().transparent || out.batches.back().mesh != it.mesh ||
            out.batches.back().coarse != coarse || out.batches.back().disc != disc || out.batches.back().lit != lit)
            out.batches.push_back({it.mesh, coarse, disc, lit, true, at, 0});
        out.instances[at] = toInstance(it);
        if (disc) std::memcpy(out.instances[at].model, discFacing(it.model, frame.camera.position).m,
                              sizeof(InstanceData::model));
        ++at;
        ++out.batches.back().count;
    }

    for (const TrailItem& t : frame.trails) appendTrailRibbon(t, forward, out.trailVertices);
}

bool sameDrawing(const PreparedScene& a, const PreparedScene& b) {
    auto sameBytes = [](const auto& x, const auto& y) {
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
    };
    if (a.batches.size() != b.batches.size()) return false;
    for (size_t i = 0; i < a.batches.size(); ++i) {
        const InstanceBatch &p = a.batches[i], &q = b.batches[i];
        if (p.mesh != q.mesh || p.coarse != q.coarse || p.disc != q.disc || p.lit != q.lit ||
            p.transparent != q.transparent ||
            p.first != q.first || p.count != q.count)
            return false;
    }
    return sameBytes(a.instances, b.instances) && sameBytes(a.trailVertices, b.trailVertices);
}

void appendTrailRibbon(const TrailItem& trail, Vec3 forward, std::vector<TrailVertex>& out) {
    const auto& pts = trail.points;
    if (pts.size() < 2 || trail.time <= 0 || trail.width <= 0) return;
    auto fade = [&](float age) { return std::clamp(1.f - age / trail.time, 0.f, 1.f); };

    // One pair of ribbon edge points per trail point.
    struct Edge { Vec3 left, right; float alpha; };
    static thread_local std::vector<Edge> edges;  // kept: a frame allocates nothing
    edges.resize(pts.size());
    Vec3 lastSide{1, 0, 0};
    for (size_t i = 0; i < pts.size(); ++i) {
        Vec3 along = pts[std::min(i + 1, pts.size() - 1)].pos - pts[i > 0 ? i - 1 : 0].pos;
        Vec3 side = cross(along, forward).normalized();
        if (side.sqrLength() == 0) side = lastSide;  // standing still: keep the last heading
        lastSide = side;
        float f = fade(pts[i].age);
        float half = trail.width * 0.5f * (0.25f + 0.75f * f);
        edges[i] = {pts[i].pos - side * half, pts[i].pos + side * half, trail.color.a * f};
    }
    auto vertex = [&](Vec3 p, float alpha) {
        out.push_back({{p.x, p.y, p.z}, {trail.color.r, trail.color.g, trail.color.b, alpha}});
    };
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const Edge &a = edges[i], &b = edges[i + 1];
        if (a.alpha <= kInvisibleAlpha && b.alpha <= kInvisibleAlpha) continue;
        vertex(a.left, a.alpha); vertex(a.right, a.alpha); vertex(b.right, b.alpha);
        vertex(a.left, a.alpha); vertex(b.right, b.alpha); vertex(b.left, b.alpha);
    }
}

}  // namespace sky::render
