// The built-in meshes: closed where they should be, wound outward, and the ship
// reads as an arrow pointing up the screen when seen from the camera (along +z).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "platform/render/meshes.h"

using namespace sky;
using namespace sky::render;

namespace {

using Key = std::tuple<long, long, long>;
Key key(Vec3 p) { return {std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)}; }

// Each directed edge a->b must be matched by b->a exactly as often: the surface
// is closed and every triangle agrees on which side is out.
void expectClosedAndConsistent(const MeshData& m) {
    std::map<std::pair<Key, Key>, int> edges;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        Vec3 p[3] = {m.vertices[m.indices[i]].pos, m.vertices[m.indices[i + 1]].pos, m.vertices[m.indices[i + 2]].pos};
        if (cross(p[1] - p[0], p[2] - p[0]).length() < 1e-7f) continue;  // pole slivers of the sphere
        for (int k = 0; k < 3; ++k) {
            Key a = key(p[k]), b = key(p[(k + 1) % 3]);
            if (a == b) continue;
            ++edges[{a, b}];
        }
    }
    int open = 0;
    for (auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        if (back == edges.end() || back->second != n) ++open;
    }
    EXPECT_EQ(open, 0);
}

TEST(Meshes, EveryKindIsWellFormed) {
    for (int k = 0; k < int(MeshKind::Count); ++k) {
        for (bool coarse : {false, true}) {
            SCOPED_TRACE(std::string(meshName(MeshKind(k))) + (coarse ? " coarse" : ""));
            MeshData m = buildMesh(MeshKind(k), coarse);
            ASSERT_FALSE(m.vertices.empty());
            ASSERT_EQ(m.indices.size() % 3, 0u);
            for (uint16_t i : m.indices) ASSERT_LT(i, m.vertices.size());
            for (const MeshVertex& v : m.vertices) {
                EXPECT_NEAR(v.normal.length(), 1.f, 1e-4f);
                for (float c : {v.pos.x, v.pos.y, v.pos.z}) EXPECT_LE(std::abs(c), 0.5001f) << "about one unit across";
            }
            // Flat faces: the stored normal agrees with the winding.
            for (size_t i = 0; i < m.indices.size(); i += 3) {
                const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                                 &c = m.vertices[m.indices[i + 2]];
                Vec3 n = cross(b.pos - a.pos, c.pos - a.pos);
                if (n.length() < 1e-7f) continue;
                EXPECT_GT(dot(n.normalized(), a.normal + b.normal + c.normal), 0.f) << "triangle " << i / 3;
            }
            if (MeshKind(k) != MeshKind::Quad) expectClosedAndConsistent(m);
        }
    }
}

// A flat stand-in for a round mesh: every triangle faces the camera (-z) and
// together they tile the polygon of its corners, no gap and no pixel twice.
void expectFlatTiling(const MeshData& flat) {
    for (size_t i = 0; i < flat.indices.size(); i += 3) {
        const Vec3 &a = flat.vertices[flat.indices[i]].pos, &b = flat.vertices[flat.indices[i + 1]].pos,
                   &c = flat.vertices[flat.indices[i + 2]].pos;
        EXPECT_LT(cross(b - a, c - a).z, 0.f) << "triangle " << i / 3 << " faces the camera";
    }
    const size_t n = flat.vertices.size();
    float tiles = 0, outline = 0;
    for (size_t i = 0; i < flat.indices.size(); i += 3) {
        const Vec3 &a = flat.vertices[flat.indices[i]].pos, &b = flat.vertices[flat.indices[i + 1]].pos,
                   &c = flat.vertices[flat.indices[i + 2]].pos;
        tiles += -cross(b - a, c - a).z / 2;
    }
    for (size_t k = 0; k < n; ++k) {
        const Vec3 &a = flat.vertices[k].pos, &b = flat.vertices[(k + 1) % n].pos;
        outline += (a.y * b.x - a.x * b.y) / 2;  // clockwise seen from -z
    }
    EXPECT_EQ(flat.indices.size() / 3, n - 2);
    EXPECT_NEAR(tiles, outline, 1e-5f);
    for (const MeshVertex& v : flat.vertices) EXPECT_EQ(v.pos.z, 0.f);
}

TEST(Meshes, SmallSpheresAreCoarser) {
    EXPECT_LT(buildMesh(MeshKind::Sphere, true).indices.size() * 4, buildMesh(MeshKind::Sphere, false).indices.size());
    EXPECT_EQ(buildMesh(MeshKind::Cube, true).indices.size(), buildMesh(MeshKind::Cube, false).indices.size());
}

// The flat stand-in of small unlit spheres must cover exactly the pixels the
// coarse sphere covers when seen along z, through the sphere's centre.
TEST(Meshes, TheFlatSphereHasTheCoarseSpheresOutlineThroughItsCentre) {
    MeshData flat = buildFlatSphere(), sphere = buildMesh(MeshKind::Sphere, true);
    ASSERT_GE(flat.vertices.size(), 3u);
    EXPECT_LT(flat.indices.size() * 4, sphere.indices.size()) << "far fewer triangles";
    expectFlatTiling(flat);
    const size_t n = flat.vertices.size();
    for (const MeshVertex& v : flat.vertices) {
        bool onSphere = false;
        for (const MeshVertex& s : sphere.vertices)
            onSphere |= std::abs(s.pos.x - v.pos.x) < 1e-5f && std::abs(s.pos.y - v.pos.y) < 1e-5f;
        EXPECT_TRUE(onSphere) << "corner (" << v.pos.x << ", " << v.pos.y << ") is a point of the sphere's outline";
    }
    // No point of the sphere lies outside the polygon (corners clockwise seen from -z).
    for (const MeshVertex& s : sphere.vertices) {
        for (size_t k = 0; k < n; ++k) {
            Vec3 a = flat.vertices[k].pos, b = flat.vertices[(k + 1) % n].pos;
            float side = (b.x - a.x) * (s.pos.y - a.y) - (b.y - a.y) * (s.pos.x - a.x);
            EXPECT_LE(side, 1e-5f) << "sphere point (" << s.pos.x << ", " << s.pos.y << ") outside edge " << k;
        }
    }
}

// The disc that big unlit spheres are drawn as: round at the sphere's radius,
// rounder than its outline, and a small part of its triangles.
TEST(Meshes, TheFacingDiscIsARoundFlatTilingOfFewTriangles) {
    MeshData disc = buildFacingDisc(), sphere = buildMesh(MeshKind::Sphere, false);
    ASSERT_GE(disc.vertices.size(), 28u);
    EXPECT_LT(disc.indices.size() * 10, sphere.indices.size());
    expectFlatTiling(disc);
    for (const MeshVertex& v : disc.vertices) {
        EXPECT_NEAR(std::hypot(v.pos.x, v.pos.y), 0.5f, 1e-5f);
        EXPECT_EQ(v.normal.z, -1.f);
        EXPECT_EQ(v.edge[0], 1.f) << "no borders";
    }
}

// The unlit diamond shares its tips between faces: it must still be the
// flat-faced diamond's surface, and each face must see its three tips as three
// different corners of the border weights, or a border would run through it.
TEST(Meshes, TheUnlitDiamondHasTheFlatOnesFacesAndBorders) {
    MeshData shared = buildUnlitOctahedron(), flat = buildMesh(MeshKind::Octahedron);
    EXPECT_EQ(shared.vertices.size(), 6u);
    ASSERT_EQ(shared.indices.size(), flat.indices.size());
    expectClosedAndConsistent(shared);
    std::map<std::tuple<Key, Key, Key>, int> flatFaces;
    for (size_t i = 0; i < flat.indices.size(); i += 3) {
        Key k[3];
        for (int c = 0; c < 3; ++c) k[c] = key(flat.vertices[flat.indices[i + size_t(c)]].pos);
        // Each face under all three of its turns, so the match ignores where it starts.
        for (int r = 0; r < 3; ++r) ++flatFaces[{k[r], k[(r + 1) % 3], k[(r + 2) % 3]}];
    }
    for (size_t i = 0; i < shared.indices.size(); i += 3) {
        SCOPED_TRACE("face " + std::to_string(i / 3));
        const MeshVertex* v[3];
        for (int c = 0; c < 3; ++c) v[c] = &shared.vertices[shared.indices[i + size_t(c)]];
        EXPECT_EQ(flatFaces.count({key(v[0]->pos), key(v[1]->pos), key(v[2]->pos)}), 1u) << "wound as the flat one";
        int corners = 0;
        for (const MeshVertex* t : v) {
            EXPECT_EQ(t->edge[0] + t->edge[1] + t->edge[2], 1.f) << "a tip is one corner";
            EXPECT_EQ(t->edge[3], 1.f) << "and no border of its own";
            for (int c = 0; c < 3; ++c) corners |= t->edge[c] == 1.f ? 1 << c : 0;
        }
        EXPECT_EQ(corners, 7) << "the three tips are the three corners";
    }
}

TEST(Meshes, TheShipPointsUpAndRisesTowardTheCamera) {
    MeshData m = buildMesh(MeshKind::Ship);
    Vec3 nose{0, -1, 0};
    float minZ = 0;
    for (const MeshVertex& v : m.vertices) {
        if (v.pos.y > nose.y) nose = v.pos;
        minZ = std::min(minZ, v.pos.z);
    }
    EXPECT_NEAR(nose.x, 0, 1e-6f);
    EXPECT_GT(nose.y, 0.4f);
    EXPECT_LT(minZ, -0.1f) << "the cockpit ridge faces the camera, which looks along +z";
    // Seen from above the ship widens from the nose back to the wings.
    auto widthAt = [&](float y) {
        float w = 0;
        for (size_t i = 0; i < m.indices.size(); i += 3)
            for (int e = 0; e < 3; ++e) {
                Vec3 a = m.vertices[m.indices[i + e]].pos, b = m.vertices[m.indices[i + (e + 1) % 3]].pos;
                if ((a.y - y) * (b.y - y) > 0 || a.y == b.y) continue;
                float x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
                w = std::max(w, std::abs(x) * 2);
            }
        return w;
    };
    EXPECT_LT(widthAt(0.3f), widthAt(0.0f));
    EXPECT_LT(widthAt(0.0f), widthAt(-0.3f));
    EXPECT_GT(widthAt(-0.3f), 0.6f);
}

TEST(Meshes, TheQuadFacesTheCamera) {
    for (const MeshVertex& v : buildMesh(MeshKind::Quad).vertices) EXPECT_EQ(v.normal, (Vec3{0, 0, -1}));
}

TEST(Meshes, TheShieldShellIsTwentyFlatFacetsAroundABall) {
    // Flat shading: every corner of a face carries the face's own normal, so the
    // light breaks at the borders instead of rounding them off like the bubble.
    MeshData m = buildMesh(MeshKind::Icosahedron);
    ASSERT_EQ(m.indices.size(), 60u);
    std::vector<Vec3> normals;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &c = m.vertices[m.indices[i + 2]];
        EXPECT_EQ(a.normal, b.normal);
        EXPECT_EQ(a.normal, c.normal);
        for (const MeshVertex* v : {&a, &b, &c}) EXPECT_NEAR(v->pos.length(), 0.5f, 1e-5f) << "corners on the ball";
        for (const Vec3& n : normals) EXPECT_LT(dot(n, a.normal), 0.999f) << "facets all face their own way";
        normals.push_back(a.normal);
    }
    EXPECT_GT(meshEdgeStrength(MeshKind::Icosahedron), 0.5f) << "its borders show";
}

TEST(Meshes, NamesRoundTrip) {
    for (int k = 0; k < int(MeshKind::Count); ++k) EXPECT_EQ(meshKindFromName(meshName(MeshKind(k))), MeshKind(k));
    EXPECT_FALSE(meshKindFromName("Cube").has_value());
}

}  // namespace
