// What the scene hands the renderer: visible renderers only, trails that follow
// their objects and fade, the main camera's view.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "platform/render/render_system.h"
#include "platform/render/renderers.h"

using namespace sky;
using namespace sky::render;

namespace {

// Five objects are set up and only "child" may come out: "off" has its renderer disabled, "hidden"
// is an inactive object, and the parent and the camera carry no renderer at all.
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
    // Elements 12 and 13 of the matrix are the x and y of its translation. The child is at (0, 1)
    // under a parent at (1, 2), so its world place is (1, 3).
    EXPECT_EQ(f.items[0].model.m[12], 1.f);
    EXPECT_EQ(f.items[0].model.m[13], 3.f);
    EXPECT_EQ(f.camera.position, (Vec3{0, 0, -20}));
    EXPECT_EQ(f.camera.background, (Color{0.1f, 0.2f, 0.3f, 1}));
    // Nothing above turns post-processing on, so this pins the default.
    EXPECT_FALSE(f.camera.postProcessing);
}

TEST(Gather, DrawOnlyScaleOpacityAndFlashChangeTheDrawingAndNothingElse) {
    Engine e;
    GameObject* o = e.create("piece");
    o->localPosition = {2, 3, 0};
    o->localScale = {0.5f, 0.5f, 0.5f};
    auto* m = o->addComponent<MeshRenderer>();
    m->material.color = {1, 0.2f, 0.4f, 0.8f};
    m->material.glow = 0.3f;
    struct Case { float scale, opacity, flash; Color color; float glow; float axis; };
    // The last column is the expected diagonal of the model matrix, localScale times drawScale:
    // 0.5 * 1.3 = 0.65. Scale is held at 0 from below but may pass 1, while opacity and flash are
    // held to 0..1. A flash of 0.5 takes green from 0.2 to 0.2 + 0.8 * 0.5 = 0.6 and adds 0.5 to
    // the glow, 0.3 to 0.8.
    const Case cases[] = {
        {1, 1, 0, {1, 0.2f, 0.4f, 0.8f}, 0.3f, 0.5f},     // as the material says
        {0.4f, 1, 0, {1, 0.2f, 0.4f, 0.8f}, 0.3f, 0.2f},  // shrunk about its own place
        {1, 0.5f, 0, {1, 0.2f, 0.4f, 0.4f}, 0.3f, 0.5f},  // faded: the alpha only
        {1, 1, 0.5f, {1, 0.6f, 0.7f, 0.8f}, 0.8f, 0.5f},  // half way to white, glowing
        {1.3f, 1.5f, 2, {1, 1, 1, 0.8f}, 1.3f, 0.65f},    // an eased overshoot stays in range
        {-1, -1, -1, {1, 0.2f, 0.4f, 0}, 0.3f, 0},        // and so does one below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        m->drawScale = c.scale;
        m->opacity = c.opacity;
        m->flash = c.flash;
        // A new frame for each case, so the count of one speaks for this gather alone.
        RenderFrame f;
        gatherFrame(e, f);
        ASSERT_EQ(f.items.size(), 1u);
        const DrawItem& it = f.items[0];
        EXPECT_NEAR(it.model.m[0], c.axis, 1e-6f);
        EXPECT_NEAR(it.model.m[5], c.axis, 1e-6f);
        // The translation must not shrink with the scale, or the piece would slide toward the
        // origin.
        EXPECT_EQ(it.model.m[12], 2.f);
        EXPECT_EQ(it.model.m[13], 3.f);
        for (float got : {it.material.color.r - c.color.r, it.material.color.g - c.color.g,
                          it.material.color.b - c.color.b, it.material.color.a - c.color.a})
            EXPECT_NEAR(got, 0, 1e-6f);
        EXPECT_NEAR(it.material.glow, c.glow, 1e-6f);
    }
    // The object and its material copy are as they were.
    EXPECT_EQ(o->localScale, (Vec3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(m->material.color, (Color{1, 0.2f, 0.4f, 0.8f}));
}

TEST(Gather, ATrailFollowsItsObjectAndFades) {
    Engine e;
    GameObject* o = e.create("bullet");
    auto* t = o->addComponent<TrailRenderer>();
    t->time = 0.1f;
    t->material.color = {1, 0, 0, 0.5f};
    RenderFrame f;
    // Twelve frames are 0.2 s, twice the trail's time, so the oldest points must have been dropped
    // by the end. The object moves before each frame, which makes y = 11 the last place recorded.
    for (int i = 0; i < 12; ++i) {
        o->localPosition = {0, float(i), 0};
        e.frame(1.f / 60);
    }
    gatherFrame(e, f);
    ASSERT_EQ(f.trails.size(), 1u);
    const TrailItem& tr = f.trails[0];
    // The colour arrives with the material's own alpha; what tells old points from new is their
    // age.
    EXPECT_EQ(tr.color, (Color{1, 0, 0, 0.5f}));
    // About 0.1 s of points, oldest first, the newest where the object is now.
    ASSERT_GE(tr.points.size(), 6u);
    // At 60 frames a second 0.1 s is six steps, so seven points with both ends counted; one either
    // way allows for float rounding of the ages.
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
    // The list of contributors is not tied to this engine, so the entry is taken off again or it
    // would add its item to frames gathered by later tests. This relies on it being the last one
    // registered.
    frameContributors().pop_back();
}

}  // namespace
