// Cost of one frame of the loop: many updating components, many routines waiting on time.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace bv;

namespace {

struct Drifter : Component {
    float phase = 0;
    void update() override {
        phase += Time::deltaTime();
        if (phase > 10.0f) phase = 0;
    }
};

struct Sleeper : Component {};

Routine sleepLong() {
    for (;;) co_await WaitSeconds{1000.0f};
}

void BM_FrameWithUpdatingObjects(benchmark::State& state) {
    Engine engine;
    engine.scenes().createScene("Bench");
    for (int i = 0; i < state.range(0); ++i)
        GameObject::create("Obj" + std::to_string(i))->addComponent<Drifter>();
    engine.step();
    for (auto _ : state) engine.step();
    state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FrameWithUpdatingObjects)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FrameWithWaitingRoutines(benchmark::State& state) {
    Engine engine;
    engine.scenes().createScene("Bench");
    Sleeper* host = GameObject::create("Host")->addComponent<Sleeper>();
    for (int i = 0; i < state.range(0); ++i) host->startRoutine(sleepLong());
    engine.step();
    for (auto _ : state) engine.step();
    state.counters["routines"] = static_cast<double>(engine.routines().count());
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FrameWithIdleObjects(benchmark::State& state) {
    Engine engine;
    engine.scenes().createScene("Bench");
    for (int i = 0; i < state.range(0); ++i)
        GameObject::create("Idle" + std::to_string(i))->addComponent<Sleeper>();
    engine.step();
    for (auto _ : state) engine.step();
}
BENCHMARK(BM_FrameWithIdleObjects)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
