// Cost of the engine core itself: a frame with many ticking objects, and raising
// an event whose subscribers are half gone.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/fields.h"

using namespace sky;

namespace {
class Spinner : public ComponentOf<Spinner> {
public:
    static constexpr const char* kKind = "BenchSpinner";
    float angle = 0;
    void update() override {
        angle += 90 * engine().deltaTime();
        gameObject()->localRotation = Quat::aroundZ(angle);
    }
    void fixedUpdate() override { gameObject()->localPosition.y -= 0.01f; }
};

void BM_FrameWith2000TickingObjects(benchmark::State& state) {
    Engine e;
    for (int i = 0; i < 2000; ++i) e.create("o")->addComponent<Spinner>();
    e.frame(1.f / 60);
    for (auto _ : state) e.frame(1.f / 60);
    state.counters["objects"] = double(e.liveObjectCount());
}
BENCHMARK(BM_FrameWith2000TickingObjects)->Unit(benchmark::kMicrosecond);

// The first raise after half the subscribers went: skips and prunes them.
void BM_RaiseEvent10000HalfGone(benchmark::State& state) {
    Engine e;
    std::vector<GameObject*> objs;
    for (int i = 0; i < 10000; ++i) objs.push_back(e.create("s"));
    int calls = 0;
    std::unique_ptr<Event> evp;
    for (auto _ : state) {
        state.PauseTiming();
        evp = std::make_unique<Event>();  // the previous one goes outside the timing
        Event& ev = *evp;
        std::vector<GameObject*> alive;
        for (size_t i = 0; i < objs.size(); ++i) {
            if (!objs[i]) objs[i] = e.create("s");
            GameObject* o = objs[i];
            Component* c = o->getComponent<Spinner>();
            if (!c) c = o->addComponent<Spinner>();
            ev.subscribe(c, [&calls] { ++calls; });
            if (i % 2) {
                e.destroy(o);
                objs[i] = nullptr;
            }
        }
        e.endOfFrame();
        state.ResumeTiming();
        ev.raise();
    }
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_RaiseEvent10000HalfGone)->Unit(benchmark::kMicrosecond);

// Raising again once the gone ones have been dropped.
void BM_RaiseEventAfterPruning(benchmark::State& state) {
    Engine e;
    Event ev;
    int calls = 0;
    for (int i = 0; i < 10000; ++i) {
        auto* c = e.create("s")->addComponent<Spinner>();
        ev.subscribe(c, [&calls] { ++calls; });
        if (i % 2) e.destroy(c->gameObject());
    }
    e.endOfFrame();
    ev.raise();
    for (auto _ : state) ev.raise();
    state.counters["subscribers"] = double(ev.subscriberCount());
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_RaiseEventAfterPruning)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
