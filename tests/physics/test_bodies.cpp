/*
 * Checks how rigid bodies move under forces, gravity, collisions and direct changes to their
 * transforms. Each test builds a few objects in the fixture's scene, runs whole frames and
 * compares positions and velocities with values worked out by hand. Since physics advances in
 * fixed steps inside those frames, the expected numbers follow from the count of fixed steps and
 * not from the count of frames.
 */
#include <cmath>

#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "tests/physics/PhysicsFixture.h"

using namespace bv;
using bvtest::PhysicsFixture;

namespace {
struct BodyTest : PhysicsFixture {};

// pulls its body toward a point with a continuous force, as a point-gravity attractor does
struct Attractor : Component {
    Vec3 centre;
    float strength = 6;
    void fixedUpdate() override {
        // Points from the centre outwards, so the negative strength below turns it into a pull.
        // The force is added anew in each fixed step, and the object must carry a Rigidbody.
        Vec3 u = (transform().position() - centre).normalized();
        getComponent<Rigidbody>()->addForce(u * -strength);
    }
};
} // namespace

TEST_F(BodyTest, ContinuousForceAcceleratesAsForceOverMass) {
    GameObject* g = GameObject::create("Carrier");
    g->transform().setPosition({10, 0, 0});
    g->addComponent<SphereCollider>()->radius = 0.2f;
    auto* rb = g->addComponent<Rigidbody>();
    rb->mass = 2;
    rb->useGravity = false;
    rb->drag = 0;
    auto* a = g->addComponent<Attractor>();
    a->centre = {0, 0, 0};
    // 0.5 s of game time at 1/60 s per frame: 25 fixed steps of 0.02 s
    steps(30);
    float t = 25 * 0.02f;
    float accel = 6.0f / 2.0f;
    // Force 6 on mass 2 gives 3 units/s² towards the origin, so after 0.5 s the speed along x is
    // -1.5 and the body has moved from 10 to about 9.61.
    EXPECT_NEAR(rb->velocity().x, -accel * t, 0.02f);
    EXPECT_NEAR(rb->velocity().y, 0, 1e-4);
    // semi-implicit Euler: x = x0 - a dt^2 n(n+1)/2
    EXPECT_NEAR(g->transform().position().x, 10 - accel * 0.02f * 0.02f * 25 * 26 / 2, 0.01f);
}

TEST_F(BodyTest, GravityFallsOntoGroundAndComesToRest) {
    // The ground's top face is at y = 0, so a crate one unit high rests with its centre at 0.5.
    box("Ground", {0, -0.5f, 0}, {20, 1, 20});
    GameObject* g = GameObject::create("Crate");
    g->transform().setPosition({0, 3, 0});
    g->addComponent<BoxCollider>();
    auto* rb = g->addComponent<Rigidbody>();
    steps(180);
    EXPECT_NEAR(g->transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(rb->velocity().length(), 0, 0.05f);
    // moving the transform from code moves the body, keeping it on the ground afterwards
    g->transform().setPosition({4, 2, 0});
    steps(120);
    EXPECT_NEAR(g->transform().position().x, 4, 0.05f);
    EXPECT_NEAR(g->transform().position().y, 0.5f, 0.05f);
}

TEST_F(BodyTest, FrozenRotationStaysFrozenUnderCollision) {
    // a box dropped with its corner onto a ledge topples unless its rotation is frozen
    box("Ledge", {0, -0.5f, 0}, {2, 1, 2});
    auto drop = [&](const char* name, float x, bool freeze) {
        GameObject* g = GameObject::create(name);
        g->transform().setPosition({x, 2, 0});
        g->addComponent<BoxCollider>();
        auto* rb = g->addComponent<Rigidbody>();
        rb->setFreezeRotation(freeze);
        rb->setVelocity({0, -2, 0});
        return g;
    };
    GameObject* free = drop("Free", 1.3f, false);
    GameObject* held = drop("Held", -1.3f, true);
    steps(90);
    // Shows that the drop really does turn a free box; without this the frozen case could pass for
    // lack of any torque.
    EXPECT_GT(angle(free->transform().rotation(), Quat::identity()), 5.0f) << "control case";
    EXPECT_LT(angle(held->transform().rotation(), Quat::identity()), 0.01f);
    EXPECT_NEAR(held->getComponent<Rigidbody>()->angularVelocity().length(), 0, 1e-4);
}

TEST_F(BodyTest, KinematicBodyFollowsItsTransformAndPushesOthers) {
    GameObject* pusher = GameObject::create("Pusher");
    pusher->addComponent<BoxCollider>();
    auto* k = pusher->addComponent<Rigidbody>();
    k->isKinematic = true;
    GameObject* ball = GameObject::create("Ball");
    ball->transform().setPosition({1.5f, 0, 0});
    ball->addComponent<SphereCollider>()->radius = 0.5f;
    auto* rb = ball->addComponent<Rigidbody>();
    rb->useGravity = false;
    for (int i = 0; i < 60; ++i) {
        // Sixty moves of 0.05 take the pusher to x = 3 and its front face to 3.5, so the ball's
        // centre must end up beyond that.
        pusher->transform().translate({0.05f, 0, 0});
        engine.step();
    }
    EXPECT_NEAR(pusher->transform().position().x, 3, 1e-4) << "not moved by the simulation";
    EXPECT_GT(ball->transform().position().x, 3.5f);
}

TEST_F(BodyTest, InstantForcesAndDisabledGravity) {
    GameObject* g = GameObject::create("Puck");
    g->addComponent<SphereCollider>();
    auto* rb = g->addComponent<Rigidbody>();
    rb->useGravity = false;
    rb->mass = 4;
    rb->addForce({8, 0, 0}, ForceMode::Impulse);
    rb->addForce({0, 0, 1}, ForceMode::VelocityChange);
    // Both instant modes show in the velocity before any step runs: the impulse is divided by mass
    // (8 / 4 = 2), while the velocity change ignores mass.
    EXPECT_NEAR(rb->velocity().x, 2, 1e-5);
    EXPECT_NEAR(rb->velocity().z, 1, 1e-5);
    steps(6);
    EXPECT_NEAR(rb->velocity().y, 0, 1e-6) << "no gravity";
    // Gravity is switched on while the body is live and has to take effect in the next steps.
    rb->useGravity = true;
    steps(6);
    EXPECT_LT(rb->velocity().y, -0.5f);
}
