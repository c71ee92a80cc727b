#pragma once
// An engine with navigation and a small baked ground: a 10 x 10 plane at y = 0 with a wall
// across the middle (x from -5 to 2, z from -0.25 to 0.25) that agents must walk around.

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationSystem.h"

namespace bvtest {

inline void groundWithWall(std::vector<bv::Vec3>& v, std::vector<uint32_t>& i) {
    v = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};
    i = {0, 1, 2, 0, 2, 3};
    // the wall: a box from (-5, 0, -0.25) to (2, 1, 0.25)
    auto base = static_cast<uint32_t>(v.size());
    for (int k = 0; k < 8; ++k)
        v.push_back({k & 1 ? 2.0f : -5.0f, k & 2 ? 1.0f : 0.0f, k & 4 ? 0.25f : -0.25f});
    const uint32_t faces[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                              2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    for (uint32_t f : faces)
        i.push_back(base + f);
}

struct NavFixture : ::testing::Test {
    bv::Engine engine;
    bv::NavigationSystem* nav = nullptr;
    std::shared_ptr<bv::NavMesh> mesh;

    static std::shared_ptr<bv::NavMesh> bakeGround() {
        std::vector<bv::Vec3> v;
        std::vector<uint32_t> i;
        groundWithWall(v, i);
        bv::NavMeshBuildSettings s;
        s.cellSize = 0.1f;
        return bv::NavMesh::build(v, i, s);
    }
    void SetUp() override {
        engine.scenes().createScene("Test");
        nav = engine.addSubsystem(std::make_unique<bv::NavigationSystem>());
        static std::shared_ptr<bv::NavMesh> shared = bakeGround(); // one bake for the suite
        mesh = shared;
        ASSERT_TRUE(mesh);
        nav->setNavMesh(mesh);
    }
    bv::NavMeshAgent* agent(const char* name, bv::Vec3 at, float speed = 2) {
        bv::GameObject* g = bv::GameObject::create(name);
        g->transform().setPosition(at);
        auto* a = g->addComponent<bv::NavMeshAgent>();
        a->speed = speed;
        a->radius = 0.1f;
        a->height = 0.5f;
        a->acceleration = 20;
        return a;
    }
    void seconds(float s) {
        int frames = static_cast<int>(s * 60 + 0.5f);
        for (int k = 0; k < frames; ++k)
            engine.step();
    }
};

} // namespace bvtest
