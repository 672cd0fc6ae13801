// What the scene hands the renderer: visible renderers only, trails that follow
// their objects and fade, the main camera's view.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/render/renderers.h"

using namespace sky;
using namespace sky::render;

namespace {

TEST(Gather, TakesActiveEnabledRenderersWithTheirWorldPlaceAndMaterial) {
    Engine e;
    GameObject* parent = e.create("parent");
    parent->localPosition = {1, 2, 0};
    GameObject* child = e.create("child", parent);
    child->localPosition = {0, 1, 0};
    auto* m = child->addComponent<MeshRenderer>();
    m->mesh = MeshKind::Ship;
    m->material.color = {0.2f, 0.4f, 0.6f, 1};
    e.create("off")->addComponent<MeshRenderer>()->enabled = false;
    GameObject* hidden = e.create("hidden");
    hidden->addComponent<MeshRenderer>();
    hidden->setActive(false);
    GameObject* cam = e.create("cam");
    cam->tag = "MainCamera";
    cam->localPosition = {0, 0, -20};
    cam->addComponent<Camera>()->backgroundColor = {0.1f, 0.2f, 0.3f, 1};
    e.runPendingStarts();

    RenderFrame f;
    gatherFrame(e, f);
    ASSERT_EQ(f.items.size(), 1u);
    EXPECT_EQ(f.items[0].mesh, MeshKind::Ship);
    EXPECT_EQ(f.items[0].material.color, (Color{0.2f, 0.4f, 0.6f, 1}));
    EXPECT_EQ(f.items[0].model.m[12], 1.f);
    EXPECT_EQ(f.items[0].model.m[13], 3.f);
    EXPECT_EQ(f.camera.position, (Vec3{0, 0, -20}));
    EXPECT_EQ(f.camera.background, (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_FALSE(f.camera.postProcessing);
}

TEST(Trail, FollowsItsObjectAndDropsFadedPoints) {
    TrailRenderer t;
    t.time = 0.5f;
    t.minVertexDistance = 0.1f;
    uint64_t frame = 1;
    for (int i = 0; i < 10; ++i) t.sample({0, float(i) * 0.2f, 0}, i * 0.1, frame++);
    // Points younger than 0.5 s remain: ages 0, 0.1 .. 0.4.
    TrailItem it = t.item(0.9);
    ASSERT_EQ(it.points.size(), 5u);
    EXPECT_NEAR(it.points.front().age, 0.4f, 1e-5f);
    EXPECT_NEAR(it.points.back().pos.y, 1.8f, 1e-5f);
    EXPECT_EQ(it.points.back().age, 0.f);
    // Barely moving: the newest point slides along instead of piling up.
    t.sample({0, 1.85f, 0}, 0.91, frame++);
    ASSERT_EQ(t.pointCount(), 6u);
    t.sample({0, 1.87f, 0}, 0.92, frame++);
    EXPECT_EQ(t.pointCount(), 6u);
    EXPECT_EQ(t.item(0.92).points.back().pos, (Vec3{0, 1.87f, 0}));
    // Not drawn for a frame (switched off): it starts afresh.
    ++frame;
    t.sample({5, 5, 0}, 1.0, frame);
    EXPECT_EQ(t.pointCount(), 1u);
}

TEST(Trail, TakesItsColourFromItsMaterial) {
    TrailRenderer t;
    t.material.color = {1, 0, 0, 0.5f};
    t.width = 0.3f;
    EXPECT_EQ(t.item(0).color, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(t.item(0).width, 0.3f);
}

}  // namespace
