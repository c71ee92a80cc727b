// Cost of one frame of the loop: many updating components, many routines waiting on time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

using namespace bv;

namespace {

// The base case with real work: each object's update reads the frame's delta time and does one
// addition and one comparison, so the figure is mostly the engine's cost of reaching 10,000
// components.
struct Drifter : Component {
    float phase = 0;
    void update() override {
        phase += Time::deltaTime();
        if (phase > 10.0f)
            phase = 0;
    }
};

// Has no update of its own, so it can stand for an idle object or simply own routines.
struct Sleeper : Component {};

// The endless loop keeps the routine alive for good: even if a wait ran out, it would ask for
// another 1000 seconds rather than finish.
Routine sleepLong() {
    for (;;)
        co_await WaitSeconds{1000.0f};
}

void BM_FrameWithUpdatingObjects(benchmark::State& state) {
    Engine engine;
    engine.scenes().createScene("Bench");
    for (int i = 0; i < state.range(0); ++i)
        GameObject::create("Obj" + std::to_string(i))->addComponent<Drifter>();
    // One untimed step first, so whatever the engine does once for newly created objects stays out
    // of the measured frames.
    engine.step();
    for (auto _ : state)
        engine.step();
    state.counters["objects"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_FrameWithUpdatingObjects)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FrameWithWaitingRoutines(benchmark::State& state) {
    Engine engine;
    engine.scenes().createScene("Bench");
    Sleeper* host = GameObject::create("Host")->addComponent<Sleeper>();
    for (int i = 0; i < state.range(0); ++i)
        host->startRoutine(sleepLong());
    engine.step();
    for (auto _ : state)
        engine.step();
    state.counters["routines"] = static_cast<double>(engine.routines().count());
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FrameWithIdleObjects(benchmark::State& state) {
    Engine engine;
    engine.scenes().createScene("Bench");
    for (int i = 0; i < state.range(0); ++i)
        GameObject::create("Idle" + std::to_string(i))->addComponent<Sleeper>();
    engine.step();
    for (auto _ : state)
        engine.step();
}
BENCHMARK(BM_FrameWithIdleObjects)->Arg(10000)->Unit(benchmark::kMillisecond);

// Unlike sleepLong, this ends after its single wait, which is what lets a frame contain finishing
// routines.
Routine sleepFor(float seconds) {
    co_await WaitSeconds{seconds};
}

// One frame in which `finishing` of 10,000 waiting routines end; the rest keep waiting.
// (The goal is under 1 ms per 1,000 that finish.)
void BM_FrameWhereRoutinesFinish(benchmark::State& state) {
    const int finishing = int(state.range(0));
    std::unique_ptr<Engine> engine;
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied before the next line so the old engine is destroyed first; assigning alone would
        // construct the new one while the old still existed.
        engine.reset();
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("Bench");
        Sleeper* host = GameObject::create("Host")->addComponent<Sleeper>();
        // With an argument of 2000, routines 0 to 1999 wait 0.01 s and the other 8000 wait 1000 s.
        for (int i = 0; i < 10000; ++i)
            host->startRoutine(sleepFor(i < finishing ? 0.01f : 1000.0f));
        engine->step(); // asked for in this frame, so they wake in the next
        state.ResumeTiming();
        engine->step();
    }
    state.counters["left"] = double(engine->routines().count());
}
BENCHMARK(BM_FrameWhereRoutinesFinish)->Arg(2000)->Unit(benchmark::kMillisecond);

// One frame that destroys `count` of 10,000 objects, each with a routine waiting.
// (The goal is under 1 ms per 1,000 destroyed.)
void BM_FrameThatDestroysObjects(benchmark::State& state) {
    const int count = int(state.range(0));
    std::unique_ptr<Engine> engine;
    std::vector<GameObject*> objects;
    for (auto _ : state) {
        state.PauseTiming();
        engine.reset();
        engine = std::make_unique<Engine>();
        engine->scenes().createScene("Bench");
        // These pointers came from the engine just torn down, so none may be carried into the new
        // iteration.
        objects.clear();
        for (int i = 0; i < 10000; ++i) {
            GameObject* o = GameObject::create("Obj" + std::to_string(i));
            o->addComponent<Sleeper>()->startRoutine(sleepLong());
            objects.push_back(o);
        }
        engine->step();
        state.ResumeTiming();
        // Taking every fifth object spreads the destruction over the whole list: a count of 2000
        // ends at index 9995, and is also the largest count that 10,000 objects allow.
        for (int i = 0; i < count; ++i)
            GameObject::destroy(objects[size_t(i) * 5]);
        engine->step();
    }
    state.counters["left"] = double(engine->routines().count());
}
BENCHMARK(BM_FrameThatDestroysObjects)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
