// Rigid bodies as the game uses them: debris pushed by a one-step force, a shrinker
// spun by a one-step torque, cubes frozen while the game is paused, enemies moved by
// setting their position, and runs that repeat exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "helpers.h"
#include "platform/physics/world.h"

namespace sky::physics {
namespace {

using namespace testing;

constexpr float kDt = 0.02f;

// A force or torque given once acts for exactly one step as a continuous one:
// velocity F/m * dt after the first step, and no more after the second.
TEST(Bodies, ForceAndTorqueActForOneStep) {
    World w;
    BodyDesc d = dynamicBox({0.5f, 0.5f, 0.5f}, 1);
    d.mass = 2;
    BodyId b = w.add(d, at({0, 0, 0}));
    w.addForce(b, {6, 0, 0});
    w.addForce(b, {4, 0, 0});  // forces given before a step add up
    w.addTorque(b, {0, 0, 1});
    w.step(kDt);
    // A unit cube of mass 2 has the moment of inertia 2/6 about each axis.
    EXPECT_NEAR(w.velocity(b).x, 10.f / 2 * kDt, 1e-6);
    EXPECT_NEAR(w.angularVelocity(b).z, 1.f / (2.f / 6) * kDt, 1e-5);
    EXPECT_NEAR(w.transform(b).position.x, 0.1f * kDt, 1e-6);
    w.step(kDt);
    EXPECT_NEAR(w.velocity(b).x, 0.1f, 1e-6);
    EXPECT_NEAR(w.angularVelocity(b).z, 0.06f, 1e-5);
    EXPECT_NEAR(w.transform(b).position.x, 0.2f * kDt, 1e-6);
    EXPECT_EQ(w.velocity(b).y, 0.f);
}

// Each frozen axis holds exactly under gravity, a force, a torque and a collision,
// while the free axes move.
TEST(Bodies, ConstraintsHoldPerAxis) {
    for (int bit = 0; bit < 6; ++bit) {
        SCOPED_TRACE(bit);
        World w;
        w.setGravity({-3, -9.81f, 2});
        // A tilted floor to bounce off and be turned by.
        w.add(box({5, 0.5f, 5}, 1), {{0, -1.2f, 0}, quatAxisAngle({1, 0, 1}, 0.3f), {1, 1, 1}});
        BodyDesc d = dynamicBox({0.5f, 0.5f, 0.5f}, 2, true);
        d.constraints = Freeze(uint8_t(1) << bit);
        Transform start{{0.1f, 0.2f, 0.3f}, quatAxisAngle({0, 1, 0}, 0.2f), {1, 1, 1}};
        BodyId b = w.add(d, start);
        w.addForce(b, {50, 60, 70});
        w.addTorque(b, {5, 6, 7});
        for (int i = 0; i < 60; ++i) w.step(kDt);
        Transform t = w.transform(b);
        Vec3 dp = t.position - start.position;
        Vec3 v = w.velocity(b), av = w.angularVelocity(b);
        float dpa[3] = {dp.x, dp.y, dp.z}, va[3] = {v.x, v.y, v.z}, ava[3] = {av.x, av.y, av.z};
        for (int axis = 0; axis < 3; ++axis) {
            if (bit == axis) {
                EXPECT_EQ(dpa[axis], 0.f) << "frozen position axis " << axis;
                EXPECT_EQ(va[axis], 0.f);
            } else if (bit < 3) {
                EXPECT_GT(std::fabs(dpa[axis]), 0.05f) << "free position axis " << axis;
            }
            if (bit == axis + 3) {
                EXPECT_EQ(ava[axis], 0.f) << "frozen rotation axis " << axis;
            }
        }
    }
}

TEST(Bodies, FrozenRotationHoldsExactly) {
    World w;
    w.add(box({5, 0.5f, 5}, 1), {{0, -1.2f, 0}, quatAxisAngle({1, 0, 1}, 0.3f), {1, 1, 1}});
    BodyDesc d = dynamicBox({0.5f, 0.5f, 0.5f}, 2, true);
    d.constraints = Freeze::Rotation;
    Quat q = quatAxisAngle({0, 1, 0}, 0.2f);
    BodyId b = w.add(d, {{0, 0, 0}, q, {1, 1, 1}});
    w.addTorque(b, {5, 6, 7});
    for (int i = 0; i < 60; ++i) w.step(kDt);
    EXPECT_EQ(w.transform(b).rotation, q);
    EXPECT_LT(w.transform(b).position.y, -0.1f) << "it still falls";
}

// What an enemy does at pause: keep its constraints, freeze everything, and get the
// kept constraints back at unpause. Frozen, it stands still under gravity; the velocity
// it had on the frozen axes is gone.
TEST(Bodies, FreezingStopsAMovingBody) {
    World w;
    BodyId b = w.add(dynamicBox({0.5f, 0.5f, 0.5f}, 1, true), at({0, 0, 0}));
    for (int i = 0; i < 10; ++i) w.step(kDt);
    Freeze kept = w.constraints(b);
    w.setConstraints(b, Freeze::All);
    Vec3 held = w.transform(b).position;
    for (int i = 0; i < 10; ++i) w.step(kDt);
    EXPECT_EQ(w.transform(b).position, held);
    EXPECT_EQ(w.velocity(b), Vec3{});
    w.setConstraints(b, kept);
    w.step(kDt);
    EXPECT_NEAR(w.velocity(b).y, -9.81f * kDt, 1e-5);
    EXPECT_LT(w.transform(b).position.y, held.y);
}

// Enemies are moved by setting their position while their body stays dynamic (it may
// be spun by a torque): the body goes where it is put and keeps its velocity; between
// such moves the pose follows the body.
TEST(Bodies, DynamicPoseFollowsTheBodyAndTeleports) {
    World w;
    BodyId b = w.add(dynamicBox({0.5f, 0.5f, 0.5f}, 1, true), at({0, 10, 0}));
    for (int i = 0; i < 5; ++i) w.step(kDt);
    Vec3 v = w.velocity(b);
    EXPECT_NEAR(v.y, -9.81f * kDt * 5, 1e-4);
    EXPECT_LT(w.transform(b).position.y, 10.f);
    w.setTransform(b, at({3, 20, 0}));
    EXPECT_EQ(w.transform(b).position, (Vec3{3, 20, 0}));
    EXPECT_EQ(w.velocity(b), v);
    w.step(kDt);
    EXPECT_NEAR(w.transform(b).position.y, 20 + (v.y - 9.81f * kDt) * kDt, 1e-4);
    EXPECT_EQ(w.transform(b).position.x, 3.f);
}

// A kinematic body is where it was set, whatever forces it is given, and pushes
// dynamic bodies out of its way.
TEST(Bodies, KinematicFollowsItsTransform) {
    World w;
    BodyDesc k = dynamicBox({0.5f, 0.5f, 0.5f}, 1, true);
    k.kinematic = true;
    BodyId kb = w.add(k, at({0, 0, 0}));
    BodyId ball = w.add(dynamicBox({0.25f, 0.25f, 0.25f}, 2, false), at({2, 0, 0}));
    for (int i = 0; i < 30; ++i) {
        Transform t{{0.05f * float(i), 0, 0}, quatAxisAngle({0, 0, 1}, 0.01f * float(i)), {1, 1, 1}};
        w.setTransform(kb, t);
        w.addForce(kb, {0, 100, 0});
        w.step(kDt);
        EXPECT_EQ(w.transform(kb), t);
    }
    EXPECT_EQ(w.velocity(kb), Vec3{});
    EXPECT_GT(w.transform(ball).position.x, 2.0f) << "pushed aside";
}

TEST(Bodies, GravityAndDrag) {
    World w;
    BodyId falls = w.add(dynamicBox({0.5f, 0.5f, 0.5f}, 1, true), at({0, 0, 0}));
    BodyId floats = w.add(dynamicBox({0.5f, 0.5f, 0.5f}, 2, false), at({5, 0, 0}));
    BodyDesc dragged = dynamicBox({0.5f, 0.5f, 0.5f}, 3, false);
    dragged.linearDrag = 5;
    dragged.angularDrag = 2;
    BodyId slows = w.add(dragged, at({10, 0, 0}));
    w.setVelocity(slows, {1, 0, 0});
    w.setAngularVelocity(slows, {0, 0, 1});
    w.step(kDt);
    EXPECT_NEAR(w.velocity(falls).y, -9.81f * kDt, 1e-5);
    EXPECT_EQ(w.velocity(floats), Vec3{});
    EXPECT_NEAR(w.velocity(slows).x, 1 / (1 + 5 * kDt), 1e-5);
    EXPECT_NEAR(w.angularVelocity(slows).z, 1 / (1 + 2 * kDt), 1e-5);

    w.setGravity({0, -1, 0});
    w.step(kDt);
    EXPECT_NEAR(w.velocity(falls).y, -9.81f * kDt - kDt, 1e-5);
    EXPECT_EQ(w.velocity(floats), Vec3{});
}

// Changing a body's settings keeps its pose and velocity; switching it to kinematic
// stops it, and a collider switched to a trigger stops pushing.
TEST(Bodies, SettingsChangeInPlace) {
    World w;
    BodyDesc d = dynamicBox({0.5f, 0.5f, 0.5f}, 1, true);
    BodyId b = w.add(d, at({0, 5, 0}));
    for (int i = 0; i < 5; ++i) w.step(kDt);
    Transform t = w.transform(b);
    Vec3 v = w.velocity(b);
    d.mass = 3;
    d.gravity = false;
    w.setDesc(b, d);
    EXPECT_EQ(w.transform(b), t);
    EXPECT_EQ(w.velocity(b), v);
    w.step(kDt);
    EXPECT_NEAR(w.velocity(b).y, v.y, 1e-6) << "no gravity any more";
    d.kinematic = true;
    w.setDesc(b, d);
    Transform here = w.transform(b);
    w.step(kDt);
    EXPECT_EQ(w.transform(b), here);
    ASSERT_NE(w.desc(b), nullptr);
    EXPECT_TRUE(w.desc(b)->kinematic);
}

// Two identical runs of a busy scene give bit-identical poses and contact sequences.
TEST(Bodies, IdenticalRunsGiveIdenticalResults) {
    auto run = [] {
        World w;
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(-1, 1);
        w.add(box({8, 0.5f, 8}, 1), at({0, -3, 0}));
        std::vector<BodyId> bodies;
        for (int i = 0; i < 40; ++i) {
            BodyDesc d = i % 3 ? dynamicBox({0.3f, 0.2f, 0.25f}, 10 + i, true) : sphere(0.3f, 10 + i);
            d.hasBody = true;
            d.angularDrag = 0.05f;
            d.linearDrag = 0.1f;
            bodies.push_back(w.add(d, {{3 * u(rng), 2 + 4 * u(rng), u(rng)}, quatAxisAngle({u(rng), u(rng), 1}, u(rng)), {1, 1, 1}}));
            w.addForce(bodies.back(), {50 * u(rng), 50 * u(rng), 50 * u(rng)});
            w.addTorque(bodies.back(), {u(rng), u(rng), u(rng)});
        }
        std::vector<BodyId> bullets;
        for (int i = 0; i < 200; ++i) {
            BodyDesc d = sphere(0.1f, 1000 + i, true);
            d.fastSmall = true;
            bullets.push_back(w.add(d, at({4 * u(rng), -3 + u(rng), 0})));
        }
        std::vector<uint64_t> log;
        std::vector<float> poses;
        for (int s = 0; s < 100; ++s) {
            for (BodyId id : bullets) {
                Transform t = w.transform(id);
                t.position.y += 0.15f;
                w.setTransform(id, t);
            }
            w.step(kDt);
            for (const Contact& c : w.entered()) {
                log.push_back(c.userA);
                log.push_back(c.userB);
                log.push_back(c.trigger);
            }
            log.push_back(~uint64_t(0));
        }
        for (BodyId id : bodies) {
            Transform t = w.transform(id);
            for (float f : {t.position.x, t.position.y, t.position.z, t.rotation.x, t.rotation.y, t.rotation.z, t.rotation.w})
                poses.push_back(f);
        }
        return std::make_pair(log, poses);
    };
    auto a = run(), b = run();
    EXPECT_EQ(a.first, b.first);
    ASSERT_EQ(a.second.size(), b.second.size());
    EXPECT_EQ(std::memcmp(a.second.data(), b.second.data(), a.second.size() * sizeof(float)), 0);
    EXPECT_GT(a.first.size(), 150u) << "the scene should produce contacts of both kinds";
}

}  // namespace
}  // namespace sky::physics
