// One frame of physics and navigation on a world-sized scene: a 200 x 200 ground with 40 rocks,
// 20 agents walking between random points, 50 colliders (rocks, triggers, a few falling bodies).

#include <benchmark/benchmark.h>

#include <random>

#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

using namespace bv;

namespace {

// The geometry both benchmarks share: one triangle list for the navigation mesh and the ground's
// collider, and the rock centres, from which the frame benchmark also makes box colliders.
struct World {
    std::vector<Vec3> vertices;
    std::vector<uint32_t> indices;
    std::vector<Vec3> rocks;
    NavMeshBuildSettings settings;

    World() {
        // the ground as a 20 x 20 grid of quads
        const int n = 20;
        // 21 x 21 corners, 10 units apart, from -100 to 100 on both axes. They are stored row by
        // row, so corner (x, z) has the index z * 21 + x, which the quads below rely on.
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x)
                vertices.push_back({-100.0f + 10 * x, 0, -100.0f + 10 * z});
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                // The quad at x = 0, z = 0 has a = 0, b = 1, c = 21, d = 22 and becomes the
                // triangles 0, 21, 22 and 0, 22, 1. Both wind the same way, with their normals
                // pointing up.
                uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                indices.insert(indices.end(), {a, c, d, a, d, b});
            }
        // The fixed seed gives the same rocks on every run, so timings stay comparable.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-90, 90);
        for (int i = 0; i < 40; ++i) {
            Vec3 c{u(rng), 1, u(rng)};
            rocks.push_back(c);
            auto base = static_cast<uint32_t>(vertices.size());
            // The three low bits of k pick the side on x, y and z: k = 5 is the corner (+2, -1,
            // +2). With its centre at height 1, a rock stands on the ground and reaches up to 2.
            for (int k = 0; k < 8; ++k)
                vertices.push_back(
                    c + Vec3{k & 1 ? 2.0f : -2.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 2.0f : -2.0f});
            // Two triangles for each of the six faces, numbered by those corner bits; base shifts
            // them past the vertices already stored.
            const uint32_t faces[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                      2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
            for (uint32_t f : faces)
                indices.push_back(base + f);
        }
        // The climb of 0.3 is far below the rocks' height of 2, so agents have to walk around
        // them.
        settings.agentRadius = 0.3f;
        settings.agentHeight = 1;
        settings.agentMaxClimb = 0.3f;
        settings.cellSize = 0.3f;
        settings.cellHeight = 0.1f;
    }
};

// Built on the first call and then shared read-only, so neither benchmark times its construction.
const World& world() {
    static World w;
    return w;
}

// Keeps its agent busy: once the path is ready and no more than 0.5 remains, it picks another
// random point. It needs a NavMeshAgent on the same object, because update uses the pointer
// unchecked.
struct Walker : Component {
    NavMeshAgent* agent = nullptr;
    std::mt19937 rng;
    void start() override { agent = getComponent<NavMeshAgent>(); }
    void update() override {
        if (agent->pathPending() || agent->remainingDistance() > 0.5f)
            return;
        std::uniform_real_distribution<float> u(-95, 95);
        agent->setDestination({u(rng), 0, u(rng)});
    }
};

} // namespace

static void BM_BakeWorldNavMesh(benchmark::State& state) {
    const World& w = world();
    for (auto _ : state) {
        auto mesh = NavMesh::build(w.vertices, w.indices, w.settings);
        benchmark::DoNotOptimize(mesh);
    }
}
BENCHMARK(BM_BakeWorldNavMesh)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_PhysicsAndNavigationFrame(benchmark::State& state) {
    const World& w = world();
    Engine engine;
    engine.scenes().createScene("World");
    engine.addSubsystem(std::make_unique<PhysicsSystem>());
    auto* nav = engine.addSubsystem(std::make_unique<NavigationSystem>());
    nav->setNavMesh(NavMesh::build(w.vertices, w.indices, w.settings));

    GameObject* ground = GameObject::create("Title");
    // This mesh holds the rocks' triangles as well as the ground, so each rock is present both
    // here and as a box below.
    ground->addComponent<MeshCollider>()->setMesh(w.vertices, w.indices);
    for (size_t i = 0; i < w.rocks.size(); ++i) {
        GameObject* g = GameObject::create("Rock");
        g->transform().setPosition(w.rocks[i]);
        g->addComponent<BoxCollider>()->size = {4, 2, 4};
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-90, 90);
    for (int i = 0; i < 5; ++i) { // triggers and falling bodies make up the 50 colliders
        GameObject* t = GameObject::create("Chest");
        t->transform().setPosition({u(rng), 0.5f, u(rng)});
        auto* b = t->addComponent<BoxCollider>();
        b->isTrigger = true;
        GameObject* c = GameObject::create("Crate");
        c->transform().setPosition({u(rng), 3, u(rng)});
        c->addComponent<SphereCollider>()->radius = 0.5f;
        c->addComponent<Rigidbody>();
    }
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 20; ++i) {
        GameObject* d = GameObject::create("Dino");
        d->setTag("Dino");
        d->transform().setPosition({u(rng), 0, u(rng)});
        auto* a = d->addComponent<NavMeshAgent>();
        a->radius = 0.3f;
        a->height = 1;
        a->speed = 3;
        agents.push_back(a);
        auto* walker = d->addComponent<Walker>();
        // Each walker has its own seed, so routes differ between agents but repeat from run to
        // run.
        walker->rng.seed(100 + i);
        auto* col = d->addComponent<BoxCollider>();
        col->size = {0.6f, 1, 0.6f};
        d->addComponent<Rigidbody>()->isKinematic = true;
    }
    for (int i = 0; i < 120; ++i)
        engine.step(); // agents under way, crates at rest
    for (auto _ : state)
        engine.step();
    int walking = 0;
    // Counts the agents moving faster than 0.5 after the last frame, against a set speed of 3.
    for (NavMeshAgent* a : agents)
        walking += a->velocity().length() > 0.5f;
    state.counters["agents"] = static_cast<double>(nav->agentCount());
    state.counters["walking"] = walking; // a check that the frame measured real work
}
BENCHMARK(BM_PhysicsAndNavigationFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
