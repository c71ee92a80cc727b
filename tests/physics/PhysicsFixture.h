/*
 * Gives each physics test a fresh engine whose scene is created before the physics system is
 * added, then lets it place boxes and run frames.
 */
#pragma once
// An engine with physics and an open scene, plus shorthands for building colliders.

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace bvtest {

struct PhysicsFixture : ::testing::Test {
    bv::Engine engine;
    // Owned by the engine; this is only a borrowed pointer.
    bv::PhysicsSystem* physics = nullptr;
    void SetUp() override {
        engine.scenes().createScene("Test");
        physics = engine.addSubsystem(std::make_unique<bv::PhysicsSystem>());
    }
    bv::BoxCollider* box(const char* name, bv::Vec3 position, bv::Vec3 size = {1, 1, 1}) {
        bv::GameObject* g = bv::GameObject::create(name);
        g->transform().setPosition(position);
        auto* b = g->addComponent<bv::BoxCollider>();
        b->size = size;
        return b;
    }
    // Counts frames, not fixed steps: 30 frames of 1/60 s run 25 fixed steps of 0.02 s.
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            engine.step();
    }
};

} // namespace bvtest
