// Where drawing shows an object between physics steps: on its way from the pose
// of the step before to that of the last step, by the fraction of a step passed;
// placed objects where they are. The game itself keeps reading the stepped pose.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/fields.h"

using namespace sky;

namespace {

// Moves its object along +x at a steady speed in physics ticks.
class Glider : public ComponentOf<Glider> {
public:
    static constexpr const char* kKind = "TestGlider";
    static void define(Kind<Glider>&) {}
    float speed = 5;
    void fixedUpdate() override { gameObject()->localPosition.x += speed * engine().deltaTime(); }
};

// Turns its object about z in frame ticks and can place it somewhere in one.
class Turner : public ComponentOf<Turner> {
public:
    static constexpr const char* kKind = "TestTurner";
    static void define(Kind<Turner>&) {}
    float degreesPerSecond = 0;
    bool placeNow = false;
    Vec3 place;
    void update() override {
        GameObject* o = gameObject();
        if (degreesPerSecond != 0)
            o->localRotation = (o->localRotation * Quat::aroundZ(degreesPerSecond * engine().deltaTime())).normalized();
        if (placeNow) o->localPosition = place;
        placeNow = false;
    }
};

RegisterComponent<Glider> regGlider;
RegisterComponent<Turner> regTurner;

struct DrawPose : ::testing::Test {
    Engine e;
    GameObject* o = e.create("glider");
    Glider* glider = o->addComponent<Glider>();
    Turner* turner = o->addComponent<Turner>();
};

}  // namespace

TEST_F(DrawPose, MotionInStepsIsDrawnSteadilyAtEveryDisplayRate) {
    // Drawn positions a frame apart differ by speed x frame time, whether the
    // frame ran no step, one or two; the game's own position moves in whole steps.
    for (float hz : {60.f, 75.f, 144.f, 30.f}) {
        SCOPED_TRACE(hz);
        Engine eng;
        GameObject* g = eng.create("glider");
        g->addComponent<Glider>();
        for (int i = 0; i < 8; ++i) eng.frame(1 / hz);  // past the first step
        float last = g->drawPosition().x;
        int framesWithoutStep = 0;
        for (int i = 0; i < 60; ++i) {
            const uint64_t steps = eng.physicsSteps();
            eng.frame(1 / hz);
            framesWithoutStep += eng.physicsSteps() == steps;
            const float now = g->drawPosition().x;
            EXPECT_NEAR(now - last, 5 / hz, 0.002f) << "frame " << i;
            last = now;
            // Drawing runs one step behind the game, never ahead of it.
            EXPECT_LE(now, g->position().x + 1e-5f);
            EXPECT_GE(now, g->position().x - 5 * Engine::kFixedStep - 1e-5f);
        }
        if (hz > 50) {
            EXPECT_GT(framesWithoutStep, 0) << "some frames run no physics step";
        }
    }
}

TEST_F(DrawPose, APlacementIsDrawnAtOnceAndNeverSmeared) {
    for (int i = 0; i < 5; ++i) e.frame(1.f / 60);
    turner->place = {-40, 3, 0};
    turner->placeNow = true;
    e.frame(1.f / 60);  // placed in a frame tick, after this frame's steps
    EXPECT_EQ(o->drawPosition().x, -40.f);
    EXPECT_EQ(o->drawPosition().y, 3.f);
    // The next frames glide on from the new place, not from the old one.
    float last = -40;
    for (int i = 0; i < 6; ++i) {
        e.frame(1.f / 60);
        const float x = o->drawPosition().x;
        EXPECT_GE(x, last) << i;
        EXPECT_LE(x - last, 5.f / 60 + 0.002f) << i;
        EXPECT_EQ(o->drawPosition().y, 3.f);
        last = x;
    }
}

TEST_F(DrawPose, WhatAFrameTickTurnsIsDrawnAsItIsWhileTheStepsMoveIt) {
    turner->degreesPerSecond = 90;
    for (int i = 0; i < 10; ++i) e.frame(1.f / 60);
    const Mat4 m = o->drawMatrix(), w = o->worldMatrix();
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(m.m[k], w.m[k], 1e-5f) << "the rotation is the frame's own";
    EXPECT_LT(m.m[12], w.m[12]) << "the position is still drawn between steps";
}

TEST_F(DrawPose, AChildIsDrawnWithItsParentsDrawnPose) {
    GameObject* child = e.create("child", o);
    child->localPosition = {0, 1, 0};
    e.frame(1.f / 60);
    e.frame(1.f / 60);
    e.frame(1.f / 60);
    EXPECT_NE(o->drawPosition().x, o->position().x);
    EXPECT_FLOAT_EQ(child->drawPosition().x, o->drawPosition().x);
    EXPECT_FLOAT_EQ(child->drawPosition().y, o->drawPosition().y + 1);
}

TEST_F(DrawPose, AnObjectMadeSinceTheLastStepIsDrawnWhereItIs) {
    e.frame(1.f / 60);
    GameObject* fresh = e.create("fresh");
    fresh->localPosition = {2, 2, 0};
    EXPECT_EQ(fresh->drawPosition().x, 2.f);
    fresh->addComponent<Glider>();
    e.frame(1.f / 60);
    e.frame(1.f / 60);
    EXPECT_GE(fresh->drawPosition().x, 2.f);
    EXPECT_LE(fresh->drawPosition().x, fresh->position().x);
}

TEST(Nlerp, BlendsTheShortWayAndKeepsBothEnds) {
    const Quat a = Quat::aroundZ(10), b = Quat::aroundZ(50);
    const Quat half = nlerp(a, b, 0.5f);
    EXPECT_NEAR(half.eulerDeg().z, 30, 0.01f);
    EXPECT_EQ(nlerp(a, b, 0), a.normalized());
    // -b is the same rotation as b: the blend still goes the short way.
    const Quat minusB{-b.x, -b.y, -b.z, -b.w};
    EXPECT_NEAR(nlerp(a, minusB, 0.5f).eulerDeg().z, 30, 0.01f);
}
