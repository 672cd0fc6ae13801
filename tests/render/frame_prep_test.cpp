// Batching: few draws for many objects, opaque first, glass back to front.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/render/frame_prep.h"
#include "platform/render/view_math.h"

using namespace sky;
using namespace sky::render;

namespace {

DrawItem item(MeshKind k, Vec3 pos, float alpha = 1, float scale = 1) {
    return {k, Mat4::trs(pos, {}, {scale, scale, scale}), {{1, 1, 1, alpha}, true, 0}};
}

RenderFrame frameOf(std::vector<DrawItem> items) {
    RenderFrame f;
    f.camera.position = {0, 0, -20};
    f.items = std::move(items);
    return f;
}

TEST(FramePrep, ThousandsOfOpaqueObjectsMakeOneBatchPerMesh) {
    std::vector<DrawItem> items;
    for (int i = 0; i < 2000; ++i) items.push_back(item(MeshKind::Sphere, {float(i % 9), float(i / 9), 0}, 1, 0.2f));
    for (int i = 0; i < 40; ++i) items.push_back(item(MeshKind::Cube, {float(i), 5, 0}));
    items.push_back(item(MeshKind::Ship, {0, -4, 0}));
    items.push_back(item(MeshKind::Sphere, {0, 0, 0}, 1, 1.2f));  // a big one: the fine sphere
    PreparedScene p;
    prepareScene(frameOf(items), p);
    ASSERT_EQ(p.batches.size(), 4u);
    EXPECT_EQ(p.instances.size(), items.size());
    struct Want { MeshKind mesh; bool coarse; uint32_t count; };
    const Want wants[] = {{MeshKind::Cube, false, 40}, {MeshKind::Sphere, false, 1}, {MeshKind::Sphere, true, 2000},
                          {MeshKind::Ship, false, 1}};
    uint32_t first = 0;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(p.batches[i].mesh, wants[i].mesh);
        EXPECT_EQ(p.batches[i].coarse, wants[i].coarse);
        EXPECT_EQ(p.batches[i].count, wants[i].count);
        EXPECT_EQ(p.batches[i].first, first);
        EXPECT_FALSE(p.batches[i].transparent);
        first += p.batches[i].count;
    }
    // Within a batch the scene's order is kept: the first cube is at x = 0.
    EXPECT_EQ(p.instances[0].model[12], 0.f);
    EXPECT_EQ(p.instances[1].model[12], 1.f);
}

// Opaque meshes are drawn nearest first within their batch, so the depth test
// spares what they hide; equally near ones keep the scene's order.
TEST(FramePrep, OpaqueInstancesComeNearestFirst) {
    std::vector<DrawItem> items{item(MeshKind::Cube, {0, 0, 4}), item(MeshKind::Cube, {1, 0, -3}),
                                item(MeshKind::Sphere, {0, 0, 9}, 1, 0.2f), item(MeshKind::Cube, {2, 0, 4}),
                                item(MeshKind::Cube, {3, 0, 0}), item(MeshKind::Sphere, {1, 0, -9}, 1, 0.2f)};
    PreparedScene p;
    prepareScene(frameOf(items), p);
    ASSERT_EQ(p.batches.size(), 2u);
    EXPECT_EQ(p.batches[0].mesh, MeshKind::Cube);
    std::vector<float> xs;
    for (const InstanceData& d : p.instances) xs.push_back(d.model[12]);
    EXPECT_EQ(xs, (std::vector<float>{1, 3, 0, 2, 1, 0}));
}

// The renderer shades a batch with one program, so lit and unlit instances of a
// mesh never share one, opaque or transparent.
TEST(FramePrep, LitAndUnlitInstancesOfAMeshAreBatchedApart) {
    auto unlit = [](DrawItem it) {
        it.material.lit = false;
        return it;
    };
    std::vector<DrawItem> items{unlit(item(MeshKind::Sphere, {0, 0, 0}, 1, 0.2f)), item(MeshKind::Sphere, {1, 0, 0}, 1, 0.2f),
                                unlit(item(MeshKind::Sphere, {2, 0, 0}, 1, 0.2f)), item(MeshKind::Cube, {0, 0, 3}, 0.5f),
                                unlit(item(MeshKind::Cube, {0, 0, 2}, 0.5f)), item(MeshKind::Cube, {0, 0, 1}, 0.5f)};
    PreparedScene p;
    prepareScene(frameOf(items), p);
    struct Want { bool lit, transparent; uint32_t count; };
    const Want wants[] = {{false, false, 2}, {true, false, 1}, {true, true, 1}, {false, true, 1}, {true, true, 1}};
    ASSERT_EQ(p.batches.size(), std::size(wants));
    for (size_t i = 0; i < std::size(wants); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p.batches[i].lit, wants[i].lit);
        EXPECT_EQ(p.batches[i].transparent, wants[i].transparent);
        EXPECT_EQ(p.batches[i].count, wants[i].count);
        for (uint32_t k = 0; k < p.batches[i].count; ++k)
            EXPECT_EQ(p.instances[p.batches[i].first + k].params[0], wants[i].lit ? 1.f : 0.f);
    }
}

// The camera at z -20 looking along +z sees about +-11.5 units up and down at
// z 0 (60 degrees) and 0.5625 of that sideways: what lies wholly beyond is left
// out, what only touches the edge stays.
TEST(FramePrep, MeshesWhollyOutsideTheViewAreLeftOut) {
    RenderFrame f = frameOf({});
    const ScreenSize screen{540, 960};
    const Mat4 viewProj = projectionMatrix(f.camera, screen) * viewMatrix(f.camera);
    struct Case { const char* what; Vec3 pos; Vec3 scale; bool drawn; Quat rot = {}; };
    const Case cases[] = {
        {"in the middle", {0, 0, 0}, {1, 1, 1}, true},
        {"far above", {0, 14, 0}, {1, 1, 1}, false},
        {"far below", {0, -14, 0}, {1, 1, 1}, false},
        {"beyond the right edge", {8, 0, 0}, {1, 1, 1}, false},
        {"its corner reaches over the top edge", {0, 11.9f, 0}, {1, 1, 1}, true},
        {"a big one whose middle is outside", {0, 14, 0}, {6, 6, 6}, true},
        {"behind the camera", {0, 0, -30}, {1, 1, 1}, false},
        {"beyond the far plane", {0, 0, 1100}, {1, 1, 1}, false},
        // A wall slab: long up the screen, thin across it. Beside the view it is
        // out, however far its length reaches; turned across the view it is in.
        {"a long thin slab beside the view", {9, 0, 0}, {2, 26, 6}, false},
        {"a long thin slab behind the camera", {0, 0, -24}, {2, 26, 6}, false},
        {"the slab turned to reach across the view", {9, 0, 0}, {2, 26, 6}, true, Quat::axisAngle({0, 0, 1}, 90)},
        {"a slab whose inner edge reaches into the view", {7.3f, 0, 0}, {2, 26, 6}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mat4 model = Mat4::trs(c.pos, c.rot, c.scale);
        EXPECT_EQ(inView(viewProj, model), c.drawn);
        for (float alpha : {1.f, 0.5f}) {
            DrawItem placed = item(MeshKind::Cube, c.pos, alpha);
            placed.model = model;
            f.items = {placed, item(MeshKind::Sphere, {0, 0, 0}, alpha, 0.3f)};
            PreparedScene p;
            prepareScene(f, p, &viewProj);
            EXPECT_EQ(p.instances.size(), c.drawn ? 2u : 1u);
            prepareScene(f, p);
            EXPECT_EQ(p.instances.size(), 2u) << "without a view nothing is left out";
        }
    }
}

// An unlit sphere is one flat colour: it is drawn as the disc of its outline,
// turned to the camera. Each corner of that disc must lie on a line from the
// camera that grazes the sphere, wherever the sphere stands in the view.
TEST(FramePrep, BigUnlitSpheresAreDrawnAsTheDiscOfTheirOutline) {
    const Vec3 centres[] = {{0, 0, 0}, {5, -9, 2}, {-3, 4, -12}};
    const Vec3 camera{0, 0, -20};
    for (Vec3 c : centres) {
        SCOPED_TRACE(c.x);
        DrawItem bubble = item(MeshKind::Sphere, c, 0.26f, 2.2f);
        bubble.material.lit = false;
        PreparedScene p;
        prepareScene(frameOf({bubble}), p);
        ASSERT_EQ(p.batches.size(), 1u);
        EXPECT_TRUE(p.batches[0].disc);
        const float* m = p.instances[0].model;
        const Vec3 x{m[0], m[1], m[2]}, y{m[4], m[5], m[6]}, z{m[8], m[9], m[10]}, at{m[12], m[13], m[14]};
        EXPECT_GT(dot(cross(x, y), z), 0.f) << "turned as the mesh's axes are, so its corners face the camera";
        EXPECT_NEAR(dot(z.normalized(), (c - camera).normalized()), 1.f, 1e-5f) << "faces the camera";
        for (int k = 0; k < 32; ++k) {
            const float a = 2 * kPi * float(k) / 32;
            const Vec3 corner = at + x * (0.5f * std::sin(a)) + y * (0.5f * std::cos(a));
            const Vec3 ray = (corner - camera).normalized();
            const Vec3 off = (c - camera) - ray * dot(c - camera, ray);
            EXPECT_NEAR(off.length(), 1.1f, 1e-4f) << "corner " << k << " grazes the sphere";
        }
    }
    // What keeps the sphere: light or borders to show, a bullet's coarse flat
    // stand-in, an uneven scale (no round outline), a camera inside it.
    struct Case { const char* what; bool lit; Vec3 scale; Vec3 centre; bool coarse; };
    const Case kept[] = {
        {"lit", true, {2.2f, 2.2f, 2.2f}, {0, 0, 0}, false},
        {"bullet-sized", false, {0.26f, 0.26f, 0.26f}, {0, 0, 0}, true},
        {"unevenly scaled", false, {2.2f, 1.1f, 2.2f}, {0, 0, 0}, false},
        {"around the camera", false, {60, 60, 60}, {0, 0, 0}, false},
    };
    for (const Case& k : kept) {
        SCOPED_TRACE(k.what);
        DrawItem s{MeshKind::Sphere, Mat4::trs(k.centre, {}, k.scale), {{1, 1, 1, 0.5f}, k.lit, 0}};
        PreparedScene p;
        prepareScene(frameOf({s}), p);
        ASSERT_EQ(p.batches.size(), 1u);
        EXPECT_FALSE(p.batches[0].disc);
        EXPECT_EQ(p.batches[0].coarse, k.coarse);
        EXPECT_EQ(std::memcmp(p.instances[0].model, s.model.m, sizeof s.model.m), 0) << "the sphere's own place";
    }
}

TEST(FramePrep, TransparentObjectsComeLastFarthestFirst) {
    // Depth along the camera's view (+z): z = 5 is farther than z = -5.
    std::vector<DrawItem> items{item(MeshKind::Cube, {0, 0, -5}, 0.5f), item(MeshKind::Sphere, {0, 0, 5}, 0.5f, 1),
                                item(MeshKind::Cube, {0, 0, 0}), item(MeshKind::Cube, {1, 0, 0}, 0.5f),
                                item(MeshKind::Cube, {2, 0, 0}, 0.5f), item(MeshKind::Cube, {3, 0, 0}, 0)};
    PreparedScene p;
    prepareScene(frameOf(items), p);
    ASSERT_EQ(p.batches.size(), 3u);
    EXPECT_FALSE(p.batches[0].transparent);
    EXPECT_EQ(p.batches[0].count, 1u);
    // Sphere (z 5), then the cubes: the two at z 0 in scene order, then z -5. One
    // instanced draw blends its instances in order, so they share a batch.
    EXPECT_EQ(p.batches[1].mesh, MeshKind::Sphere);
    EXPECT_EQ(p.batches[2].mesh, MeshKind::Cube);
    ASSERT_EQ(p.batches[2].count, 3u);
    const InstanceData* cubes = &p.instances[p.batches[2].first];
    EXPECT_EQ(cubes[0].model[12], 1.f);
    EXPECT_EQ(cubes[1].model[12], 2.f);
    EXPECT_EQ(cubes[2].model[14], -5.f);
    for (size_t i = 1; i < 3; ++i) EXPECT_TRUE(p.batches[i].transparent);
    EXPECT_EQ(p.instances.size(), 5u) << "a fully faded object is not drawn at all";
}

TEST(FramePrep, InstanceCarriesColourLightingAndGlow) {
    DrawItem it = item(MeshKind::Cube, {1, 2, 3});
    it.material = {{0.25f, 0.5f, 0.75f, 1}, false, 0.6f};
    PreparedScene p;
    prepareScene(frameOf({it}), p);
    ASSERT_EQ(p.instances.size(), 1u);
    const InstanceData& d = p.instances[0];
    EXPECT_EQ(d.color[0], 0.25f);
    EXPECT_EQ(d.color[2], 0.75f);
    EXPECT_EQ(d.params[0], 0.f);
    EXPECT_EQ(d.params[1], 0.6f);
    EXPECT_EQ(d.model[13], 2.f);
}

TEST(TrailRibbon, FadesWithAgeAndFacesTheCamera) {
    TrailItem t;
    t.width = 0.2f;
    t.time = 1;
    t.color = {1, 0.5f, 0, 0.8f};
    for (int i = 0; i <= 4; ++i) t.points.push_back({{0, float(i), 0}, 1.f - float(i) * 0.25f});  // oldest first
    std::vector<TrailVertex> v;
    appendTrailRibbon(t, {0, 0, 1}, v);
    // The oldest point has age 1 = time: the segment from it still draws toward the
    // next point, so four segments of two triangles each.
    ASSERT_EQ(v.size(), 4u * 6u);
    float prevAlpha = -1;
    for (const TrailVertex& x : v) {
        EXPECT_EQ(x.pos[2], 0.f);                   // flat in the field plane, facing the camera
        EXPECT_LE(std::abs(x.pos[0]), 0.1f + 1e-6f);  // never wider than the trail
    }
    // Opacity rises from the old end (0) to the newest point (the colour's alpha).
    for (size_t s = 0; s < 4; ++s) {
        float a = v[s * 6].color[3];
        EXPECT_GT(a, prevAlpha);
        prevAlpha = a;
    }
    EXPECT_EQ(v[0].color[3], 0.f);
    EXPECT_FLOAT_EQ(v[2].color[3], 0.8f * 0.25f);
    EXPECT_FLOAT_EQ(v.back().color[3], 0.8f);
    // The newest end is the full width, the oldest narrower.
    EXPECT_NEAR(std::abs(v[2].pos[0]), 0.1f * (0.25f + 0.75f * 0.25f), 1e-5f);
}

TEST(TrailRibbon, FadedOrTooShortTrailsDrawNothing) {
    std::vector<TrailVertex> v;
    TrailItem t;
    t.points = {{{0, 0, 0}, 0}};
    appendTrailRibbon(t, {0, 0, 1}, v);
    EXPECT_TRUE(v.empty());
    t.points = {{{0, 0, 0}, 2}, {{0, 1, 0}, 1}};
    t.time = 0.5f;
    appendTrailRibbon(t, {0, 0, 1}, v);
    EXPECT_TRUE(v.empty());
}

}  // namespace
