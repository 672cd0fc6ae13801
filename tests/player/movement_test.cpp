// Relative drag and the edge clamp.
#include <gtest/gtest.h>

#include "platform/data/game_data.h"
#include "../support/shipped_game.h"
#include "ship_world.h"

using namespace sky;
using input::TouchPhase;
using sky::test::ShipWorld;

namespace {
struct Movement : ::testing::Test {
    ShipWorld w;
    void SetUp() override { w.frames(); }
    static void near(Vec3 a, Vec3 b, float tol = 1e-3f) {
        EXPECT_NEAR(a.x, b.x, tol);
        EXPECT_NEAR(a.y, b.y, tol);
        EXPECT_NEAR(a.z, b.z, tol);
    }
};
}  // namespace

TEST_F(Movement, BeforeAnyTouchTheShipStaysWhereItStarted) {
    w.runFor(1);
    EXPECT_EQ(w.ship->position(), (Vec3{0, -3, 0}));
}

TEST_F(Movement, ADragMovesTheShipByTheSameWorldDistanceNoFasterThanItsSpeed) {
    w.touch(TouchPhase::Began, {-1, 1, 0});
    w.frames();
    w.touch(TouchPhase::Moved, {1, 2.5f, 0});  // (2, 1.5) from where the drag began
    const float maxStep = w.ctl->playerSpeed * Engine::kFixedStep + 1e-5f;
    Vec3 last = w.ship->position();
    for (int i = 0; i < 60; ++i) {
        w.frames();
        EXPECT_LE(distance(w.ship->position(), last), maxStep);
        last = w.ship->position();
    }
    near(w.ship->position(), {2, -1.5f, 0});
    // Half a second: 2.5 units at 5 per second, so it arrived just in time.
    w.touch(TouchPhase::Ended, {1, 2.5f, 0});
    w.runFor(0.5);
    near(w.ship->position(), {2, -1.5f, 0});  // a lifted finger leaves it there
}

TEST_F(Movement, ANewDragStartsFromWhereTheShipIsNow) {
    w.touch(TouchPhase::Began, {0, 0, 0});
    w.frames();
    w.touch(TouchPhase::Moved, {1, 0, 0});
    w.runFor(1);
    w.touch(TouchPhase::Ended, {1, 0, 0});
    w.frames();
    // The second finger goes down far away: only its own offset counts.
    w.touch(TouchPhase::Began, {-5, 4, 0});
    w.frames();
    w.touch(TouchPhase::Moved, {-5, 5, 0});
    w.runFor(1);
    near(w.ship->position(), {1, -2, 0});
}

TEST_F(Movement, EdgeClampTable) {
    struct Case {
        Vec3 at, clamped;
    };
    // maxX 6, maxY 3
    const Case cases[] = {
        {{7, -5, 0}, {6, -3, 0}},      // both axes in one call
        {{6, 0, 0}, {6, 0, 0}},        // the bounds are inside
        {{-6, -3, 0}, {-6, -3, 0}},
        {{-7, 4, 0}, {-6, 3, 0}},
        {{0, -4, 0}, {0, -3, 0}},      // the revive position
        {{2, 1, 0.5f}, {2, 1, 0.5f}},  // z is never changed
        {{9, 9, -1}, {6, 3, -1}},
    };
    for (const Case& c : cases) {
        w.ship->setPosition(c.at);
        w.ctl->checkEdges();
        EXPECT_EQ(w.ship->position(), c.clamped) << c.at.x << "," << c.at.y;
    }
}

TEST_F(Movement, ADestinationBeyondTheEdgeHoldsTheShipThereUntilItComesBack) {
    w.touch(TouchPhase::Began, {0, 0, 0});
    w.frames();
    w.touch(TouchPhase::Moved, {10, 0, 0});
    w.runFor(2.5);
    EXPECT_EQ(w.ship->position().x, 6);
    EXPECT_FLOAT_EQ(w.ctl->destination.x, 10);  // not clamped itself
    w.touch(TouchPhase::Moved, {7, 0, 0});      // still outside
    w.runFor(0.5);
    EXPECT_EQ(w.ship->position().x, 6);
    w.touch(TouchPhase::Moved, {5, 0, 0});      // back inside
    w.runFor(0.5);
    EXPECT_NEAR(w.ship->position().x, 5, 1e-3);
}

TEST_F(Movement, PauseStopsTheShipButNotTheClamp) {
    w.touch(TouchPhase::Began, {0, 0, 0});
    w.frames();
    w.touch(TouchPhase::Moved, {3, 0, 0});
    w.runFor(0.2);
    w.gm->pauseGame(false);
    Vec3 at = w.ship->position();
    w.runFor(0.5);
    EXPECT_EQ(w.ship->position(), at);
    w.ship->setPosition({8, 5, 0});
    w.frames();
    EXPECT_EQ(w.ship->position(), (Vec3{6, 3, 0}));
    w.gm->unPauseGame();
    w.runFor(2);
    EXPECT_NEAR(w.ship->position().x, 3, 1e-3);
}

TEST_F(Movement, ResetMovementMakesTheShipStandStill) {
    w.ship->setPosition({2, 1, 0});
    w.ctl->resetMovement();
    EXPECT_EQ(w.ctl->moveStartPos, (Vec3{2, 1, 0}));
    EXPECT_EQ(w.ctl->destination, (Vec3{2, 1, 0}));
}

TEST(ShipTemplate, AShipHeldAgainstTheEdgeFiresAndStartsDragsFromTheEdge) {
    // The game's own template: its component order decides whether the clamp comes
    // before the volley and the drag start of the same frame tick.
    test::ShippedGame game;
    Engine& e = game.e;
    input::Input& in = game.in;
    Player* p = Player::instance.get();
    ASSERT_NE(p, nullptr);
    GameObject* ship = p->gameObject();
    auto* ctl = ship->getComponent<PlayerController>();
    p->Attack()->shotSpeed = 0;  // a volley in every frame, whatever the physics phase
    in.feedTouch(0, TouchPhase::Began, 270, 300);
    e.frame(1.f / 60);
    in.feedTouch(0, TouchPhase::Moved, 540, 300);  // well past the right edge
    for (int i = 0; i < 60; ++i) e.frame(1.f / 60);
    ASSERT_FLOAT_EQ(ship->position().x, p->MaxX());
    // Then drags again and again, each pulling past the edge: down, out, held, up.
    float furthestMuzzle = 0, furthestStart = 0;
    for (int i = 0; i < 120; ++i) {
        if (i % 4 == 0) in.feedTouch(0, TouchPhase::Began, 270, 300);
        if (i % 4 == 1) in.feedTouch(0, TouchPhase::Moved, 540, 300);
        if (i % 4 == 3) in.feedTouchEnd(0);
        size_t before = e.findAll<Bullet>().size();
        e.frame(1.f / 60);
        auto all = e.findAll<Bullet>();
        for (size_t k = before; k < all.size(); ++k)
            furthestMuzzle = std::max(furthestMuzzle, all[k]->gameObject()->position().x);
        if (i % 4 == 0) furthestStart = std::max(furthestStart, ctl->moveStartPos.x);
    }
    EXPECT_FLOAT_EQ(furthestMuzzle, p->MaxX());
    EXPECT_FLOAT_EQ(furthestStart, p->MaxX());
}
