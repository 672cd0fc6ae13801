// Cost of one physics step in a crowded moment of a game: 2,000 bullets flying up the
// field through 50 enemy cubes (some with dynamic bodies) between trigger walls, and in
// the ...WithEnemyFire cases also 400 enemy bullets fanning down onto the ship, as a
// boss and a few shooters keep them. The bullets are moved by setting their position
// each step, as the game does, and that is counted as part of the step. Target: under
// 1 ms on one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/components.h"
#include "platform/physics/world.h"

using namespace sky;
using namespace sky::physics;

namespace {

constexpr int kEnemyBullets = 400;
constexpr float kEnemyBulletRadius = 0.15f;

// Where an enemy bullet of a fan is after `t` seconds of a 5 s cycle: fired from a
// point high in the field, fanning down over the ship's row and off the bottom.
Vec3 enemyBulletAt(int i, float t) {
    float angle = (250.f + 40.f * float(i % 41) / 40.f) * kDeg2Rad;
    Vec3 from{-4.f + 8.f * float(i % 5) / 4.f, 14, 0};
    float age = std::fmod(t + 5.f * float(i) / kEnemyBullets, 5.f);
    return from + Vec3{std::cos(angle), std::sin(angle), 0} * (5.f * age);
}

struct Scene {
    World world;
    std::vector<BodyId> bullets;
    std::vector<Transform> poses;
    std::vector<BodyId> enemyBullets;
    float clock = 0;
    uint64_t hits = 0;

    explicit Scene(bool fastBullets, bool enemyFire = false) {
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> u01(0, 1);
        uint64_t user = 1;
        // Enemies: a descending formation of unit cubes, 20 of them dynamic bodies
        // without gravity (moved by the game), the rest plain colliders.
        for (int i = 0; i < 50; ++i) {
            BodyDesc d;
            d.shape = Shape::Box;
            d.halfExtents = {0.5f, 0.5f, 0.5f};
            d.user = user++;
            if (i % 5 < 2) {
                d.hasBody = true;
                d.gravity = false;
                d.constraints = Freeze::PositionZ;
            }
            world.add(d, {{-5.4f + 1.2f * float(i % 10), 4.f + 1.5f * float(i / 10), 0}, Quat{}, {1, 1, 1}});
        }
        // Boundary walls.
        for (Vec3 p : {Vec3{-7, 5, 0}, Vec3{7, 5, 0}}) {
            BodyDesc d;
            d.halfExtents = {0.5f, 20, 2};
            d.trigger = true;
            d.user = user++;
            world.add(d, {p, Quat{}, {1, 1, 1}});
        }
        BodyDesc top;
        top.halfExtents = {8, 0.5f, 2};
        top.trigger = true;
        top.user = user++;
        world.add(top, {{0, 16, 0}, Quat{}, {1, 1, 1}});
        for (int i = 0; i < 2000; ++i) {
            BodyDesc d;
            d.shape = Shape::Sphere;
            d.radius = 0.08f;
            d.trigger = true;
            d.fastSmall = fastBullets;
            d.user = user++;
            Transform t{{-6.f + 12.f * u01(rng), -5.f + 20.f * u01(rng), 0}, Quat{}, {1, 1, 1}};
            bullets.push_back(world.add(d, t));
            poses.push_back(t);
        }
        if (!enemyFire) return;
        // The ship: a kinematic box the enemy bullets enter.
        BodyDesc ship;
        ship.halfExtents = {0.4f, 0.4f, 0.5f};
        ship.hasBody = true;
        ship.kinematic = true;
        ship.gravity = false;
        ship.user = user++;
        world.add(ship, {{0, -3, 0}, Quat{}, {1, 1, 1}});
        for (int i = 0; i < kEnemyBullets; ++i) {
            BodyDesc d;
            d.shape = Shape::Sphere;
            d.radius = kEnemyBulletRadius;
            d.trigger = true;
            d.fastSmall = fastBullets;
            d.user = user++;
            enemyBullets.push_back(world.add(d, {enemyBulletAt(i, 0), Quat{}, {1, 1, 1}}));
        }
    }

    void step() {
        clock += 0.02f;
        for (size_t i = 0; i < enemyBullets.size(); ++i)
            world.setTransform(enemyBullets[i], {enemyBulletAt(int(i), clock), Quat{}, {1, 1, 1}});
        for (size_t i = 0; i < bullets.size(); ++i) {
            Transform& t = poses[i];
            t.position.y += 10.f * 0.02f;
            if (t.position.y > 15.f) t.position.y -= 20.f;  // a new volley from below
            world.setTransform(bullets[i], t);
        }
        world.step(0.02f);
        hits += world.entered().size();
    }
};

void run(benchmark::State& state, bool fast, bool enemyFire = false) {
    Scene scene(fast, enemyFire);
    for (int i = 0; i < 50; ++i) scene.step();  // warm up the broadphase and the pair lists
    scene.hits = 0;
    double worst = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        scene.step();
        worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        ++steps;
    }
    state.counters["worst_ms"] = worst;
    state.counters["entries_per_step"] = double(scene.hits) / double(std::max<int64_t>(steps, 1));
}

void BM_PhysicsStep_FastBullets(benchmark::State& state) { run(state, true); }
void BM_PhysicsStep_BulletsAsTriggerVolumes(benchmark::State& state) { run(state, false); }
void BM_PhysicsStep_FastBulletsWithEnemyFire(benchmark::State& state) { run(state, true, true); }

// The same moment through the engine: bullet objects with sphere colliders moved by
// their own physics tick, enemy objects with box colliders, some with rigid bodies.
// One frame of 0.02 s is one physics step plus the engine's own work around it.
class Flight : public ComponentOf<Flight> {
public:
    static constexpr const char* kKind = "BenchFlight";
    void fixedUpdate() override {
        GameObject* o = gameObject();
        Vec3 p = o->localPosition;
        p.y += 10.f * Engine::kFixedStep;
        if (p.y > 15.f) p.y -= 20.f;
        o->localPosition = p;
    }
};

// An enemy bullet on its fan, moved by its own physics tick like the game's.
class EnemyFlight : public ComponentOf<EnemyFlight> {
public:
    static constexpr const char* kKind = "BenchEnemyFlight";
    int index = 0;
    float clock = 0;
    void fixedUpdate() override {
        clock += Engine::kFixedStep;
        gameObject()->localPosition = enemyBulletAt(index, clock);
    }
};

void engineFrame(benchmark::State& state, bool enemyFire) {
    Engine e;
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u01(0, 1);
    for (int i = 0; i < 50; ++i) {
        GameObject* o = e.create("enemy");
        o->localPosition = {-5.4f + 1.2f * float(i % 10), 4.f + 1.5f * float(i / 10), 0};
        o->addComponent<BoxCollider>();
        if (i % 5 < 2) {
            auto* rb = o->addComponent<Rigidbody>();
            rb->useGravity = false;
            rb->freezePositionZ = true;
        }
    }
    for (float x : {-7.f, 7.f}) {
        GameObject* o = e.create("wall");
        o->localPosition = {x, 5, 0};
        auto* c = o->addComponent<BoxCollider>();
        c->size = {1, 40, 4};
        c->isTrigger = true;
    }
    for (int i = 0; i < 2000; ++i) {
        GameObject* o = e.create("bullet");
        o->localPosition = {-6.f + 12.f * u01(rng), -5.f + 20.f * u01(rng), 0};
        auto* c = o->addComponent<SphereCollider>();
        c->radius = 0.08f;
        c->isTrigger = true;
        o->addComponent<Flight>();
    }
    if (enemyFire) {
        GameObject* ship = e.create("ship");
        ship->localPosition = {0, -3, 0};
        ship->addComponent<BoxCollider>()->size = {0.8f, 0.8f, 1};
        auto* rb = ship->addComponent<Rigidbody>();
        rb->isKinematic = true;
        rb->useGravity = false;
        for (int i = 0; i < kEnemyBullets; ++i) {
            GameObject* o = e.create("bulletEnemy");
            o->localPosition = enemyBulletAt(i, 0);
            auto* c = o->addComponent<SphereCollider>();
            c->radius = kEnemyBulletRadius;
            c->isTrigger = true;
            o->addComponent<EnemyFlight>()->index = i;
        }
    }
    for (int i = 0; i < 50; ++i) e.frame(Engine::kFixedStep);
    for (auto _ : state) e.frame(Engine::kFixedStep);
}

void BM_EngineFrame_FastBullets(benchmark::State& state) { engineFrame(state, false); }
void BM_EngineFrame_FastBulletsWithEnemyFire(benchmark::State& state) { engineFrame(state, true); }

}  // namespace

BENCHMARK(BM_EngineFrame_FastBullets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineFrame_FastBulletsWithEnemyFire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsStep_FastBullets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsStep_FastBulletsWithEnemyFire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsStep_BulletsAsTriggerVolumes)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
