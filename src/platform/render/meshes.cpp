#include "platform/render/meshes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sky::render {
namespace {

// Builds flat-shaded geometry: each face gets its own vertices, so its normal is
// exact and its border distances do not bleed into the neighbours.
class Builder {
public:
    explicit Builder(MeshData& out) : out_(out) {}

    // A flat quad a-b-c-d (in order around it); `outward` says which side faces out.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward) {
        Vec3 n = cross(b - a, c - a).normalized();
        if (dot(n, outward) < 0) {
            std::swap(b, d);
            n = -n;
        }
        // u runs a->b, v runs a->d; each edge entry is linear across the face.
        uint16_t base = uint16_t(out_.vertices.size());
        const std::array<Vec3, 4> p{a, b, c, d};
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i) {
            float u = uv[i][0], v = uv[i][1];
            out_.vertices.push_back({p[size_t(i)], n, {u, 1 - u, v, 1 - v}});
        }
        for (uint16_t i : {0, 1, 2, 0, 2, 3}) out_.indices.push_back(uint16_t(base + i));
    }

    // A flat triangle; its border distances are barycentric coordinates.
    void tri(Vec3 a, Vec3 b, Vec3 c, Vec3 outward) {
        Vec3 n = cross(b - a, c - a).normalized();
        if (dot(n, outward) < 0) {
            std::swap(b, c);
            n = -n;
        }
        uint16_t base = uint16_t(out_.vertices.size());
        out_.vertices.push_back({a, n, {1, 0, 0, 1}});
        out_.vertices.push_back({b, n, {0, 1, 0, 1}});
        out_.vertices.push_back({c, n, {0, 0, 1, 1}});
        for (uint16_t i : {0, 1, 2}) out_.indices.push_back(uint16_t(base + i));
    }

    // An axis-aligned box between `lo` and `hi`.
    void box(Vec3 lo, Vec3 hi) {
        auto corner = [&](int x, int y, int z) {
            return Vec3{x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z};
        };
        for (int axis = 0; axis < 3; ++axis) {
            for (int side = 0; side < 2; ++side) {
                Vec3 out{};
                (axis == 0 ? out.x : axis == 1 ? out.y : out.z) = side ? 1.f : -1.f;
                std::array<Vec3, 4> q;
                for (int k = 0; k < 4; ++k) {
                    int s = k == 1 || k == 2, t = k >= 2;
                    int xyz[3];
                    xyz[axis] = side;
                    xyz[(axis + 1) % 3] = s;
                    xyz[(axis + 2) % 3] = t;
                    q[size_t(k)] = corner(xyz[0], xyz[1], xyz[2]);
                }
                quad(q[0], q[1], q[2], q[3], out);
            }
        }
    }

private:
    MeshData& out_;
};

MeshData cube() {
    MeshData m;
    Builder(m).box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    return m;
}

constexpr int kCoarseRings = 4, kCoarseSegments = 6;

// A UV sphere of radius 0.5 with smooth normals.
MeshData sphere(int kRings, int kSegments) {
    MeshData m;
    for (int r = 0; r <= kRings; ++r) {
        float phi = kPi * float(r) / kRings;  // 0 at +y
        for (int s = 0; s <= kSegments; ++s) {
            float theta = 2 * kPi * float(s) / kSegments;
            Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
            m.vertices.push_back({n * 0.5f, n, {1, 1, 1, 1}});
        }
    }
    for (int r = 0; r < kRings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            uint16_t a = uint16_t(r * (kSegments + 1) + s), b = uint16_t(a + kSegments + 1);
            // a (upper ring) and b (lower ring); wind so the normal points outward.
            for (uint16_t i : {a, uint16_t(a + 1), b, uint16_t(a + 1), uint16_t(b + 1), b})
                m.indices.push_back(i);
        }
    }
    // Check one triangle's winding and flip all if the loop above produced inward faces.
    const auto& v = m.vertices;
    size_t t = size_t(kSegments) * 6;  // a triangle of the second ring, not degenerate
    Vec3 a = v[m.indices[t]].pos, b = v[m.indices[t + 1]].pos, c = v[m.indices[t + 2]].pos;
    if (dot(cross(b - a, c - a), a + b + c) < 0) {
        for (size_t i = 0; i < m.indices.size(); i += 3) std::swap(m.indices[i + 1], m.indices[i + 2]);
    }
    return m;
}

// The player's fighter: a swept arrow pointing +y with its cockpit ridge toward -z,
// the side the camera sees. Seen from above its silhouette is the outline below;
// the raised ridge splits it into facets that the light tells apart.
MeshData ship() {
    MeshData m;
    Builder b(m);
    // Right half of the outline, nose to tail, at z = 0; the left half mirrors it.
    const Vec3 right[] = {
        {0.00f, 0.50f, 0},    // nose
        {0.10f, 0.12f, 0},    // shoulder
        {0.50f, -0.36f, 0},   // wing tip
        {0.44f, -0.46f, 0},   // wing trailing corner
        {0.15f, -0.28f, 0},   // wing root
        {0.11f, -0.45f, 0},   // engine
        {0.00f, -0.36f, 0},   // tail notch
    };
    std::vector<Vec3> outline(std::begin(right), std::end(right));
    for (int i = int(std::size(right)) - 2; i >= 1; --i) outline.push_back({-right[i].x, right[i].y, 0});
    const Vec3 ridge{0, -0.02f, -0.17f};  // top apex, toward the camera
    const Vec3 keel{0, -0.05f, 0.08f};    // underside apex
    const Vec3 canopy{0, 0.16f, -0.13f};  // cockpit, a second apex up front
    size_t n = outline.size();
    for (size_t i = 0; i < n; ++i) {
        Vec3 p = outline[i], q = outline[(i + 1) % n];
        // The front edges (nose to shoulders) slope up to the canopy, the rest to the ridge.
        bool front = (i == 0) || (i == n - 1);
        b.tri(front ? canopy : ridge, p, q, {0, 0, -1});
        b.tri(keel, p, q, {0, 0, 1});
    }
    // Close the gap between canopy and ridge over the shoulders.
    b.tri(canopy, outline[1], ridge, {0.3f, 0, -1});
    b.tri(canopy, outline[n - 1], ridge, {-0.3f, 0, -1});
    return m;
}

// A side-wall segment of the shaft: a slab with ribs on its inner face (-x), the face
// that looks into the field. The ribs run in depth, so a scrolling wall shows bands.
MeshData wallSegment() {
    MeshData m;
    Builder b(m);
    // The ribs first: they stand in front of the slab's inner face, and what is
    // drawn first hides the pixels behind it from shading.
    b.box({-0.5f, -0.5f, -0.5f}, {-0.3f, -0.38f, 0.5f});
    b.box({-0.5f, 0.38f, -0.5f}, {-0.3f, 0.5f, 0.5f});
    b.box({-0.42f, -0.06f, -0.5f}, {-0.3f, 0.06f, 0.5f});
    b.box({-0.3f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    return m;
}

// A unit square in the field plane facing the camera (-z).
MeshData quad() {
    MeshData m;
    Builder(m).quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1});
    return m;
}

// A double pyramid with its tips on the three axes: a faceted diamond that reads
// apart from a round bullet at a glance, and stretched by its scale a spike.
MeshData octahedron() {
    MeshData m;
    Builder b(m);
    const float r = 0.5f;
    for (float sx : {-r, r})
        for (float sy : {-r, r})
            for (float sz : {-r, r}) b.tri({sx, 0, 0}, {0, sy, 0}, {0, 0, sz}, {sx, sy, sz});
    return m;
}

// The edges of a cube as twelve square bars: a hollow cage that shows what is
// inside it and tumbles visibly.
MeshData frame() {
    MeshData m;
    Builder b(m);
    const float h = 0.5f, t = 0.11f;  // half size, bar thickness
    for (int axis = 0; axis < 3; ++axis)
        for (float s1 : {-1.f, 1.f})
            for (float s2 : {-1.f, 1.f}) {
                float lo[3], hi[3];
                // Bars along x run the full length; the others fit between them,
                // so no two faces lie on top of each other.
                lo[axis] = axis == 0 ? -h : -h + t;
                hi[axis] = axis == 0 ? h : h - t;
                int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
                lo[a1] = s1 < 0 ? -h : h - t;
                hi[a1] = s1 < 0 ? -h + t : h;
                lo[a2] = s2 < 0 ? -h : h - t;
                hi[a2] = s2 < 0 ? -h + t : h;
                b.box({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]});
            }
    return m;
}

// Twenty flat triangles around a ball: a crisp, gem-like shell (an enemy's
// shield) that never reads as the smooth bubble of the ship. Each face is its
// own triangle, so the light and the neon borders tell the facets apart.
MeshData icosahedron() {
    MeshData m;
    Builder b(m);
    const float g = (1 + std::sqrt(5.f)) / 2;
    // The twelve corners on three golden rectangles, scaled to a radius of 0.5.
    const float k = 0.5f / std::sqrt(1 + g * g);
    const Vec3 v[12] = {{-1, g, 0}, {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g}, {0, 1, g},
                        {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    const int faces[20][3] = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9},  {5, 11, 4},
                              {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6},  {3, 6, 8},
                              {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (const auto& f : faces) {
        Vec3 a = v[f[0]] * k, c = v[f[1]] * k, d = v[f[2]] * k;
        b.tri(a, c, d, a + c + d);
    }
    return m;
}

constexpr std::array<std::string_view, size_t(MeshKind::Count)> kNames{"cube", "sphere", "ship", "wall", "quad",
                                                                         "octahedron", "frame", "icosahedron"};

}  // namespace

MeshData buildMesh(MeshKind kind) { return buildMesh(kind, false); }

MeshData buildMesh(MeshKind kind, bool coarse) {
    switch (kind) {
        case MeshKind::Cube: return cube();
        // At bullet size nobody sees the facets of 48 triangles; a bubble the size
        // of a cube shows its outline and gets 24 x 14.
        case MeshKind::Sphere: return coarse ? sphere(kCoarseRings, kCoarseSegments) : sphere(14, 24);
        case MeshKind::Ship: return ship();
        case MeshKind::WallSegment: return wallSegment();
        case MeshKind::Quad: return quad();
        case MeshKind::Octahedron: return octahedron();
        case MeshKind::Frame: return frame();
        case MeshKind::Icosahedron: return icosahedron();
        case MeshKind::Count: break;
    }
    return {};
}

MeshData buildFlatSphere() {
    // Seen along z, a UV sphere with its poles on y shows the meridian through
    // x: the ring points at phi = k * 180 / rings on both sides, a regular polygon
    // of 2 * rings corners.
    MeshData m;
    const int corners = 2 * kCoarseRings;
    const Vec3 n{0, 0, -1};
    for (int k = 0; k < corners; ++k) {
        float a = 2 * kPi * float(k) / float(corners);
        m.vertices.push_back({{0.5f * std::sin(a), 0.5f * std::cos(a), 0}, n, {1, 1, 1, 1}});
    }
    // A strip zigzagging from the nose (corner 0) to the tail (the middle
    // corner), not a fan from the nose: a software rasteriser shades every 4x4
    // block that a triangle touches once for that triangle, and a fan's long
    // thin triangles all meet in the blocks around the nose, where the strip's
    // lie one after another down the bullet.
    std::vector<int> strip{0};
    for (int k = 1; int(strip.size()) < corners; ++k) {
        strip.push_back(k);
        if (int(strip.size()) < corners) strip.push_back(corners - k);
    }
    // Corners run clockwise seen from the camera side, so each triangle's corners
    // in rising order make cross(b - a, c - a) point toward -z.
    for (size_t k = 0; k + 2 < strip.size(); ++k) {
        int t[3] = {strip[k], strip[k + 1], strip[k + 2]};
        std::sort(std::begin(t), std::end(t));
        for (int i : t) m.indices.push_back(uint16_t(i));
    }
    return m;
}

MeshData buildFacingDisc() {
    // As round as the fine sphere's outline and more (it shows 28 corners).
    constexpr int kCorners = 32;
    MeshData m;
    const Vec3 n{0, 0, -1};
    for (int k = 0; k < kCorners; ++k) {
        float a = 2 * kPi * float(k) / float(kCorners);
        m.vertices.push_back({{0.5f * std::sin(a), 0.5f * std::cos(a), 0}, n, {1, 1, 1, 1}});
    }
    // The largest triangle first, then the largest that fits under each of its
    // sides, and so on out to the rim: few long edges between triangles, so few
    // 4x4 blocks are shaded for two of them (a fan would shade the middle ones
    // for every triangle). Corners in rising order turn toward -z, as in the
    // flat sphere.
    auto split = [&](auto& self, int a, int b) -> void {
        if (b - a < 2) return;
        const int mid = (a + b) / 2;
        for (int i : {a, mid, b}) m.indices.push_back(uint16_t(i % kCorners));
        self(self, a, mid);
        self(self, mid, b);
    };
    const int third = kCorners / 3, twoThirds = 2 * kCorners / 3;
    for (int i : {0, third, twoThirds}) m.indices.push_back(uint16_t(i));
    split(split, 0, third);
    split(split, third, twoThirds);
    split(split, twoThirds, kCorners);
    return m;
}

MeshData buildUnlitOctahedron() {
    MeshData m;
    const float r = 0.5f;
    // Tip 2 * axis + (side > 0): on +-x, +-y, +-z.
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.f, 1.f}) {
            Vec3 p{};
            (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = side;
            MeshVertex v{p * r, p};
            v.edge[0] = axis == 0, v.edge[1] = axis == 1, v.edge[2] = axis == 2, v.edge[3] = 1;
            m.vertices.push_back(v);
        }
    // The faces in the flat-faced one's order, wound to face out.
    for (int sx : {0, 1})
        for (int sy : {0, 1})
            for (int sz : {0, 1}) {
                uint16_t a = uint16_t(sx), b = uint16_t(2 + sy), c = uint16_t(4 + sz);
                // The corners in x, y, z order turn outward on the faces with an
                // even number of negative tips, inward on the rest.
                if ((sx + sy + sz) % 2 == 0) std::swap(b, c);
                for (uint16_t i : {a, b, c}) m.indices.push_back(i);
            }
    return m;
}

float meshEdgeStrength(MeshKind kind) {
    switch (kind) {
        case MeshKind::Cube: return 1.0f;
        case MeshKind::Frame: return 1.0f;
        case MeshKind::Octahedron: return 0.6f;
        case MeshKind::Icosahedron: return 0.9f;
        case MeshKind::WallSegment: return 0.6f;
        case MeshKind::Ship: return 0.35f;
        default: return 0;
    }
}

std::string_view meshName(MeshKind kind) {
    return size_t(kind) < kNames.size() ? kNames[size_t(kind)] : std::string_view("?");
}

std::optional<MeshKind> meshKindFromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return MeshKind(i);
    return std::nullopt;
}

}  // namespace sky::render
