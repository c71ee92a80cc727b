/*
 * Steps a running engine and checks where navigation agents end up, how fast they move and when a
 * path counts as pending. Most tests take their ground and wall from NavFixture; the last one
 * builds its own engine, colliders and surface, so that baking from a scene is tested too. The
 * usual course is to give an agent a destination or move it, run a number of steps and then read
 * its transform, so the numbers checked depend on how many steps have passed.
 */
#include <cmath>

#include "engine/core/Log.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "tests/nav/NavFixture.h"

using namespace bv;
using bvtest::NavFixture;

namespace {
struct AgentTest : NavFixture {};
float flatDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}
} // namespace

TEST_F(AgentTest, ReachesDestinationAroundTheWallAndStops) {
    NavMeshAgent* a = agent("Walker", {-3, 0, -3});
    engine.step();
    ASSERT_TRUE(a->isOnNavMesh());
    Vec3 goal{-3, 0, 3};
    ASSERT_TRUE(a->setDestination(goal));
    EXPECT_TRUE(a->pathPending());
    // Start and goal both lie at x = -3, so the final position can't show a detour; only the
    // largest x reached on the way can. -10 is left of the start, so the first step replaces it.
    float maxX = -10;
    // 720 steps, which is 12 seconds at 60 steps a second: enough to walk round and come to rest.
    for (int k = 0; k < 60 * 12; ++k) {
        engine.step();
        maxX = std::max(maxX, a->transform().position().x);
    }
    Vec3 at = a->transform().position();
    EXPECT_LT(flatDistance(at, goal), 0.05f);
    EXPECT_GT(maxX, 2.0f) << "went round the end of the wall";
    EXPECT_FALSE(a->pathPending());
    EXPECT_LT(a->remainingDistance(), 0.05f);
    EXPECT_LT(a->velocity().length(), 0.05f);
    seconds(1);
    EXPECT_LT(distance(a->transform().position(), at), 0.01f) << "stays stopped";
}

TEST_F(AgentTest, FacesTheWayItWalks) {
    NavMeshAgent* a = agent("Walker", {-3, 0, -3});
    a->setDestination({3, 0, -3}); // along +x
    seconds(1.5f);
    Vec3 f = a->transform().forward();
    EXPECT_GT(f.x, 0.95f);
    EXPECT_NEAR(f.y, 0, 1e-3);
}

TEST_F(AgentTest, ZeroVelocityStopsAtOnce) {
    NavMeshAgent* a = agent("Walker", {-3, 0, -3});
    a->setDestination({4, 0, -3});
    seconds(1);
    ASSERT_GT(a->velocity().length(), 1.5f);
    a->setVelocity({});
    EXPECT_EQ(a->velocity().length(), 0);
    Vec3 before = a->transform().position();
    // With an acceleration of 20 the bound is 20 / 3600, about 0.0056 units. Had the old speed of
    // 1.5 or more been kept, this one step would cover at least 0.025.
    engine.step();
    // the next frame may only gather speed from rest: at most acceleration * dt^2
    EXPECT_LT(distance(a->transform().position(), before), 20.0f / 3600 + 1e-4f);
    // The destination is not cleared, so for the next half second only isStopped and the zero
    // velocity keep the agent where it is.
    a->isStopped = true;
    a->setVelocity({});
    before = a->transform().position();
    seconds(0.5f);
    EXPECT_LT(distance(a->transform().position(), before), 1e-3f);
}

TEST_F(AgentTest, HeightOffsetRaisesTheDrawnObject) {
    NavMeshAgent* a = agent("Flyer", {3, 0, 3});
    engine.step();
    EXPECT_NEAR(a->transform().position().y, 0, 0.05f);
    a->baseOffset = 1.5f;
    engine.step();
    EXPECT_NEAR(a->transform().position().y, 1.5f, 0.05f);
    EXPECT_NEAR(a->nextPosition().y, 0, 0.05f) << "still on the surface";
    // The expected height becomes 1.5 * 0.5 = 0.75, both standing and walking.
    a->transform().setLocalScale({0.5f, 0.5f, 0.5f});
    engine.step();
    EXPECT_NEAR(a->transform().position().y, 0.75f, 0.05f) << "offset scales with the object";
    a->setDestination({3, 0, -3});
    seconds(4);
    EXPECT_NEAR(a->transform().position().y, 0.75f, 0.05f) << "flies along at that height";
    EXPECT_LT(flatDistance(a->transform().position(), {3, 0, -3}), 0.05f);
}

TEST_F(AgentTest, DestinationOffTheMeshGoesToTheNearestReachablePoint) {
    NavMeshAgent* a = agent("Walker", {3, 0, -3});
    // z = 40 is far beyond the ground, so the agent can't arrive. Passing z = 4.5 from a start at
    // -3 shows that it still walked towards the point instead of staying put.
    a->setDestination({3, 0, 40});
    seconds(6);
    Vec3 at = a->transform().position();
    EXPECT_NEAR(at.x, 3, 0.2f);
    EXPECT_GT(at.z, 4.5f);
}

TEST_F(AgentTest, RepeatedDestinationDoesNotReplan) {
    NavMeshAgent* a = agent("Walker", {-3, 0, -3});
    a->setDestination({3, 0, 3});
    // Time for the first path to be found, so that a pending path seen later can only come from a
    // later call.
    seconds(0.5f);
    EXPECT_FALSE(a->pathPending());
    a->setDestination({3, 0, 3});
    EXPECT_FALSE(a->pathPending()) << "the same point again is nothing new";
    // A shift of 0.01 is already a new destination. The flag is read before any step runs, so the
    // call itself has to set it.
    a->setDestination({3.01f, 0, 3});
    EXPECT_TRUE(a->pathPending());
}

TEST_F(AgentTest, MovingTheTransformPutsTheAgentThere) {
    NavMeshAgent* a = agent("Walker", {-3, 0, -3});
    seconds(0.2f);
    // Written straight to the transform, past the agent. The next step must take this as the
    // agent's new place rather than put the object back.
    a->transform().setPosition({3, 0.2f, 3});
    engine.step();
    EXPECT_LT(flatDistance(a->transform().position(), {3, 0, 3}), 0.05f);
    EXPECT_NEAR(a->transform().position().y, 0, 0.05f) << "snapped onto the surface";
}

TEST_F(AgentTest, AgentFarFromTheMeshSaysSoOnceAndStays) {
    // Capturing starts before the agent exists, so its very first message is counted; the many
    // steps that follow would show a message repeated per frame.
    LogCapture log;
    NavMeshAgent* a = agent("Lost", {50, 0, 50});
    seconds(0.5f);
    EXPECT_FALSE(a->isOnNavMesh());
    EXPECT_EQ(log.count("NavMeshAgent on \"Lost\" is not close enough to the navigation mesh"), 1u);
    EXPECT_EQ(a->transform().position(), (Vec3{50, 0, 50}));
}

TEST_F(AgentTest, TwoAgentsCrossingDoNotOverlap) {
    NavMeshAgent* a = agent("A", {-1, 0, 2});
    NavMeshAgent* b = agent("B", {4, 0, 2});
    a->setDestination({4, 0, 2});
    b->setDestination({-1, 0, 2});
    // Both agents walk the line z = 2 head-on. The smallest gap over all steps is kept, because
    // two agents that passed through each other would look fine at the end.
    float closest = 100;
    for (int k = 0; k < 60 * 5; ++k) {
        engine.step();
        closest =
            std::min(closest, flatDistance(a->transform().position(), b->transform().position()));
    }
    EXPECT_GT(closest, 0.15f);
    EXPECT_LT(flatDistance(a->transform().position(), {4, 0, 2}), 0.1f);
}

TEST(NavSurface, BakesFromTheGroundColliderAndDrivesAgents) {
    Engine engine;
    engine.scenes().createScene("Surface");
    auto* nav = engine.addSubsystem(std::make_unique<NavigationSystem>());
    GameObject* ground = GameObject::create("Title");
    auto* mc = ground->addComponent<MeshCollider>();
    // Two triangles, 0 1 2 and 0 2 3, form a flat 8 by 8 square at y = 0.
    mc->setMesh({{-4, 0, -4}, {-4, 0, 4}, {4, 0, 4}, {4, 0, -4}}, {0, 1, 2, 0, 2, 3});
    GameObject* rock = GameObject::create("Rock", &ground->transform());
    rock->transform().setPosition({0, 0.5f, 0});
    // The footprint reaches 1 unit from the centre in x and z and blocks the straight walk from x
    // = -3 to x = 3 along z = 0. A |z| above 1 therefore proves the detour.
    rock->addComponent<BoxCollider>()->size = {2, 1, 2};
    auto* surface = ground->addComponent<NavMeshSurface>();
    surface->settings.cellSize = 0.1f;
    GameObject* dino = GameObject::create("Dino");
    dino->transform().setPosition({-3, 0, 0});
    auto* a = dino->addComponent<NavMeshAgent>();
    a->radius = 0.1f;
    a->speed = 2;
    engine.step();
    ASSERT_TRUE(surface->navMesh());
    EXPECT_EQ(nav->navMesh(), surface->navMesh());
    a->setDestination({3, 0, 0});
    float widest = 0;
    for (int k = 0; k < 60 * 6; ++k) {
        engine.step();
        widest = std::max(widest, std::fabs(dino->transform().position().z));
    }
    EXPECT_GT(widest, 1.0f) << "walked round the rock";
    EXPECT_LT(flatDistance(dino->transform().position(), {3, 0, 0}), 0.05f);
    // The surface sits on this object, so switching the object off must also take its mesh out of
    // the navigation system.
    ground->setActive(false);
    EXPECT_FALSE(nav->navMesh());
}
