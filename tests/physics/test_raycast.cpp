/*
 * Casts rays at boxes, spheres and meshes and checks which collider is hit, where and at what
 * distance. The cases also cover what a ray must pass over, such as disabled colliders, inactive
 * objects and a layer left out by default, and that queries see moved or resized colliders without
 * a step in between. The last two tests use a bare engine instead of the fixture, to cover a scene
 * with no physics system and one that gets it after its colliders.
 */
#include "engine/core/Log.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "tests/physics/PhysicsFixture.h"

using namespace bv;
using bvtest::PhysicsFixture;

namespace {
struct RaycastTest : PhysicsFixture {};

// a 10 x 10 ground quad at y = 0, wound one way only (rays must hit it from either side)
MeshCollider* ground(const char* name) {
    GameObject* g = GameObject::create(name);
    auto* m = g->addComponent<MeshCollider>();
    // Two triangles share the diagonal between the first and third corner.
    m->setMesh({{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}}, {0, 1, 2, 0, 2, 3});
    return m;
}
} // namespace

TEST_F(RaycastTest, RayThroughBoxCentreHitsItAndOneBesideMisses) {
    BoxCollider* target = box("Target", {0, 0, 10}, {2, 2, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.collider, target);
    EXPECT_EQ(hit.gameObject()->name(), "Target");
    // The box is 2 deep and centred at z = 10, so its near face is at 9 and the normal there
    // points back at the ray.
    EXPECT_NEAR(hit.point.z, 9, 1e-3);
    EXPECT_NEAR(hit.distance, 9, 1e-3);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3);

    // The box reaches only to x = 1, so a parallel ray at 1.5 passes beside it.
    EXPECT_FALSE(Physics::raycast(Ray({1.5f, 0, 0}, {0, 0, 1}), hit));
    EXPECT_FALSE(Physics::raycast(Ray({0, 0, 0}, {0, 0, -1}), hit)) << "behind the origin";
    EXPECT_FALSE(Physics::raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, 5)) << "beyond maxDistance";
}

TEST_F(RaycastTest, UnlimitedRayReachesFarObjectsPrecisely) {
    box("Far", {0, 0, 800}, {2, 2, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    // The near face is at 800 - 1 = 799; the tight tolerance guards against precision lost over a
    // very long ray.
    EXPECT_NEAR(hit.distance, 799, 1e-2);
}

TEST_F(RaycastTest, NearestOfSeveralWinsAndIgnoredOnesAreSkipped) {
    box("Far", {0, 0, 20});
    BoxCollider* nearBox = box("Near", {0, 0, 10});
    BoxCollider* hidden = box("IgnoreRaycast", {0, 0, 5});
    // The default mask leaves out layer 2, so this box is seen only when the caller asks for all
    // layers.
    hidden->gameObject().setLayer(2);
    BoxCollider* off = box("Disabled", {0, 0, 3});
    off->setEnabled(false);
    BoxCollider* inactive = box("Inactive", {0, 0, 4});
    inactive->gameObject().setActive(false);

    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.collider, nearBox);
    // Only Near and Far count; the other three boxes on the line are left out.
    EXPECT_EQ(Physics::raycastAll(Ray({0, 0, 0}, {0, 0, 1})).size(), 2u);
    // A distance of -1 means no limit. With all layers on, the box at z = 5 wins, while the
    // disabled one at 3 and the inactive one at 4 are still passed over although they are nearer.
    ASSERT_TRUE(Physics::raycast(Ray({0, 0, 0}, {0, 0, 1}), hit, -1, ~0u)) << "all layers";
    EXPECT_EQ(hit.collider, hidden);
}

TEST_F(RaycastTest, MovedObjectIsHitWhereItNowIsWithoutAStep) {
    BoxCollider* b = box("Mover", {0, 0, 10});
    steps(2);
    b->transform().setPosition({5, 0, 10});
    RaycastHit hit;
    // The query has to pick up the new transform by itself, as no frame runs after the move.
    EXPECT_FALSE(Physics::raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    ASSERT_TRUE(Physics::raycast(Ray({5, 0, 0}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.collider, b);
    b->size = {1, 1, 4}; // field changes rebuild the shape
    ASSERT_TRUE(Physics::raycast(Ray({5, 0, 0}, {0, 0, 1}), hit));
    // Now 4 deep around z = 10, the box starts at 8 instead of 9.5.
    EXPECT_NEAR(hit.distance, 8, 1e-3);
}

TEST_F(RaycastTest, GroundMeshAndSphereAreHit) {
    MeshCollider* g = ground("Title");
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Ray({1, 10, 2}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.collider, g);
    EXPECT_NEAR(hit.point.x, 1, 1e-3);
    EXPECT_NEAR(hit.point.y, 0, 1e-3);
    ASSERT_TRUE(Physics::raycast(Ray({1, -10, 2}, {0, 1, 0}), hit)) << "from below too";
    // x = 7 is outside the quad, which ends at 5.
    EXPECT_FALSE(Physics::raycast(Ray({7, 10, 2}, {0, -1, 0}), hit));

    GameObject* ball = GameObject::create("Ball");
    ball->transform().setPosition({0, 3, 0});
    ball->transform().setLocalScale({2, 2, 2});
    ball->addComponent<SphereCollider>()->radius = 0.5f; // 1 after scaling
    ASSERT_TRUE(Physics::raycast(Ray({0, 10, 0}, {0, -1, 0}), hit));
    EXPECT_EQ(hit.gameObject(), ball);
    // The scaled sphere is centred at y = 3 with radius 1, so the ray meets its top at 4 before it
    // reaches the ground at 0.
    EXPECT_NEAR(hit.point.y, 4, 1e-3);
}

TEST_F(RaycastTest, BadMeshTrianglesAreDroppedWithALine) {
    LogCapture log;
    GameObject* g = GameObject::create("Broken");
    auto* m = g->addComponent<MeshCollider>();
    // The first triangle is good, the second uses index 7 with only three vertices, and the third
    // repeats a corner and has no area.
    m->setMesh({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}}, {0, 1, 2, 0, 1, 7, 0, 0, 1});
    EXPECT_EQ(m->indices().size(), 3u);
    EXPECT_TRUE(log.containsSubstring("dropped 2 bad triangles"));
    RaycastHit hit;
    // The remaining triangle must still collide after the others are removed.
    EXPECT_TRUE(Physics::raycast(Ray({0.2f, 1, 0.2f}, {0, -1, 0}), hit));
}

TEST_F(RaycastTest, BoxBoundsAreWorldAxisAligned) {
    BoxCollider* b = box("Page", {1, 0, 2}, {2, 0, 1});
    b->center = {0, 0, 0.5f};
    b->transform().setEulerAngles({0, 90, 0}); // local +Z turns to world +X
    Bounds bb = b->bounds();
    // Locally the box covers z from 0 to 1 and x from -1 to 1. After the quarter turn the z range
    // runs along world x, giving 1 to 2, and the x range along world z, giving 2 - 1 to 2 + 1.
    EXPECT_NEAR(bb.min().x, 1, 1e-4);
    EXPECT_NEAR(bb.max().x, 2, 1e-4);
    EXPECT_NEAR(bb.min().z, 1, 1e-4);
    EXPECT_NEAR(bb.max().z, 3, 1e-4);
    EXPECT_NEAR(bb.size().y, 0, 1e-4);
}

TEST(RaycastWithoutPhysics, NothingIsHitAndNothingBreaks) {
    Engine engine;
    engine.scenes().createScene("Bare");
    GameObject::create("Box")->addComponent<BoxCollider>();
    RaycastHit hit;
    // The ray would go straight through the box; it misses only because no physics system is
    // installed.
    EXPECT_FALSE(Physics::raycast(Ray({0, 0, -5}, {0, 0, 1}), hit));
    engine.step();
}

TEST(RaycastLateInstall, CollidersMadeBeforeThePhysicsJoinIt) {
    Engine engine;
    engine.scenes().createScene("Late");
    GameObject::create("Box")->addComponent<BoxCollider>();
    engine.addSubsystem(std::make_unique<PhysicsSystem>());
    RaycastHit hit;
    // No step runs after the install, so the existing collider must already be known to the
    // physics.
    EXPECT_TRUE(Physics::raycast(Ray({0, 0, -5}, {0, 0, 1}), hit));
}
