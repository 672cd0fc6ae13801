// The shipped game as the window draws it, frame by frame, under a finger
// dragged at a steady pace: the ship's place on the screen must advance in every
// frame, by about what the finger moved, with no frame standing still and none
// jumping twice as far (the 50 Hz physics seen at another display rate).
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "platform/render/render_system.h"
#include "platform/render/view_math.h"
#include "../support/shipped_game.h"

using namespace sky;

namespace {

// Takes the drawn frames instead of a GPU: the ship's screen x in each.
struct ShipOnScreen : render::Renderer {
    ScreenSize screen;
    std::vector<float> x;
    int shipsInLastFrame = 0;
    void draw(const render::RenderFrame& f) override {
        shipsInLastFrame = 0;
        for (const render::DrawItem& it : f.items) {
            if (it.mesh != render::MeshKind::Ship) continue;
            ++shipsInLastFrame;
            x.push_back(render::worldToScreen(f.camera, screen, {it.model.m[12], it.model.m[13], it.model.m[14]}).x);
        }
    }
};

}  // namespace

TEST(DrawnMotion, TheShipFollowsASteadyDragInEveryFrameAtEveryDisplayRate) {
    for (float hz : {60.f, 75.f, 120.f}) {
        SCOPED_TRACE(hz);
        test::ShippedGame g;
        ShipOnScreen seen;
        seen.screen = g.e.screen();
        g.e.install(std::make_unique<render::RenderSystem>(seen));
        // 180 px a second across the screen, slower than the ship's top speed.
        const float pxPerFrame = 180 / hz;
        float fx = 150;
        g.in.feedTouch(0, input::TouchPhase::Began, fx, 300);
        for (int i = 0; i < int(hz); ++i) {
            fx += pxPerFrame;
            g.in.feedTouch(0, input::TouchPhase::Moved, fx, 300);
            g.e.frame(1 / hz);
            ASSERT_EQ(seen.shipsInLastFrame, 1);
        }
        // Once the ship has caught up with the drag (a few frames in).
        std::vector<float> moves;
        for (size_t i = 10; i < seen.x.size(); ++i) moves.push_back(seen.x[i] - seen.x[i - 1]);
        const float mean = std::accumulate(moves.begin(), moves.end(), 0.f) / float(moves.size());
        EXPECT_NEAR(mean, pxPerFrame, 0.05f * pxPerFrame) << "the drag is 1:1";
        for (size_t i = 0; i < moves.size(); ++i) {
            EXPECT_GT(moves[i], 0.5f * pxPerFrame) << "frame " << i + 10 << " stands (nearly) still";
            EXPECT_LT(moves[i], 1.75f * pxPerFrame) << "frame " << i + 10 << " jumps a double step";
        }
    }
}
