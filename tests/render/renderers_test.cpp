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

TEST(Gather, ATrailFollowsItsObjectAndFades) {
    Engine e;
    GameObject* o = e.create("bullet");
    auto* t = o->addComponent<TrailRenderer>();
    t->time = 0.1f;
    t->material.color = {1, 0, 0, 0.5f};
    RenderFrame f;
    for (int i = 0; i < 12; ++i) {
        o->localPosition = {0, float(i), 0};
        e.frame(1.f / 60);
    }
    gatherFrame(e, f);
    ASSERT_EQ(f.trails.size(), 1u);
    const TrailItem& tr = f.trails[0];
    EXPECT_EQ(tr.color, (Color{1, 0, 0, 0.5f}));
    // About 0.1 s of points, oldest first, the newest where the object is now.
    ASSERT_GE(tr.points.size(), 6u);
    EXPECT_LE(tr.points.size(), 8u);
    EXPECT_EQ(tr.points.back().pos, (Vec3{0, 11, 0}));
    EXPECT_EQ(tr.points.back().age, 0.f);
    for (size_t i = 1; i < tr.points.size(); ++i) EXPECT_LT(tr.points[i].age, tr.points[i - 1].age);
    EXPECT_LE(tr.points.front().age, 0.1f + 1e-6f);
}

TEST(Gather, ContributorsAddToTheFrame) {
    Engine e;
    RegisterFrameContributor add([](Engine&, RenderFrame& f) { f.ui.push_back(UiItem{}); });
    RenderFrame f;
    gatherFrame(e, f);
    EXPECT_EQ(f.ui.size(), 1u);
    frameContributors().pop_back();
}

}  // namespace
