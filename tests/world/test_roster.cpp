// Which dinosaurs the world shows, how they wander, and the park's navigation mesh.

#include "tests/world/WorldFixture.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "app/capture/ColoringLoader.h"
#include "app/capture/TextureManager.h"
#include "app/world/ManageDinos.h"
#include "content/art/dinos/Species.h"
#include "engine/book/Book.h"
#include "engine/core/Scene.h"
#include "engine/image/ImageCodec.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/Ray.h"
#include "engine/render/Texture2D.h"

namespace bvtest {
namespace {

using brimvale::Dino_AI;

// Tests of the real park scene. Those that call open() begin two frames in, with help already
// started; the coloring test builds the world itself because it looks at the state before the
// first frame.
class Roster : public WorldScene {};

TEST_F(Roster, NoDinosaurOwnedShowsNone) {
    open({});
    world->stepSeconds(1);
    // dino(k) dereferences what the world returns, so this loop also needs an object for every
    // species in the scene, hidden or not.
    for (int k = 0; k < bv::art::SpeciesCount; ++k)
        EXPECT_FALSE(dino(k).activeInHierarchy()) << k;
    EXPECT_FALSE(active("SelectRing"));
}

TEST_F(Roster, OwnedDinosaursAppearAndWanderOnTheMesh) {
    open({0, 5, 11, 12, 14});
    // Taken after open() has run its two frames, so the distances below measure only the four
    // seconds of wandering.
    std::vector<bv::Vec3> start;
    for (int k = 0; k < bv::art::SpeciesCount; ++k) {
        // Must name the same indices as the open() call above.
        bool owned = k == 0 || k == 5 || k == 11 || k == 12 || k == 14;
        EXPECT_EQ(dino(k).activeInHierarchy(), owned) << k;
        start.push_back(dino(k).transform().position());
    }
    // the animator found the model's parts, and the agents stand on the mesh
    EXPECT_GT(dino(5).getComponent<bv::Animator>()->boundPartCount(), 4u);
    world->stepSeconds(4);
    for (int k : {0, 5, 11, 12, 14}) {
        EXPECT_TRUE(agent(k).isOnNavMesh()) << k;
        EXPECT_GT(bv::distance(dino(k).transform().position(), start[size_t(k)]), 0.2f) << k;
        // walking while away from its waypoint, idle on it
        auto* ai = dino(k).getComponent<Dino_AI>();
        // aniStep is the index into targetPos of the waypoint the dinosaur is heading for now.
        bv::Vec3 wp = ai->targetPos[size_t(ai->aniStep)]->position();
        float away = brimvale::groundDistance(dino(k).transform().position(), wp);
        // The state has to be worked out from the distance, since after four seconds some may have
        // arrived and others not. Exactly 0.15 still counts as arrived.
        EXPECT_FLOAT_EQ(state(k), away > 0.15f ? 1 : 0) << k;
    }
    // the flyers keep to the air while they wander
    float ground = agent(12).nextPosition().y;
    // The agent's own position lies on the mesh and the transform is raised above it by the base
    // offset, so the difference is the flying height.
    EXPECT_NEAR(dino(12).transform().position().y - ground, 1.5f, 0.05f);
}

TEST_F(Roster, OwnedDinosaursWearTheirColoringAtTheParksSize) {
    // two saved colorings, full size as the capture writes them
    for (int k : {5, 12}) {
        // Four bytes per pixel, so the loop below steps by 4 and sets red at i and alpha at i + 3.
        bv::Image picture(2000, 1351, 4);
        for (size_t i = 0; i < picture.pixels.size(); i += 4)
            picture.pixels[i] = 200, picture.pixels[i + 3] = 255;
        ASSERT_TRUE(bv::savePngFile(brimvale::ColoringLoader::coloringPath(k), picture));
        // Ownership is set by hand, and before the world is built, because open() would already
        // have run the frames this test steps through one at a time.
        brimvale::PublicValue::OnDinos[size_t(k)] = 1;
    }
    world = std::make_unique<brimvale::WorldRunner>();
    ASSERT_TRUE(world->ok());
    auto* manager = bv::GameObject::find("DinoManager")->getComponent<brimvale::TextureManager>();
    ASSERT_TRUE(manager);
    // The limit explains the sizes below: one halving takes 2000 x 1351 to 1000 x 675, dropping
    // the half pixel, and 1000 fits within 1024.
    EXPECT_EQ(manager->maxTextureSize, 1024);
    // Held weakly so that the test does not keep the page alive itself; a shared pointer here
    // would make the expiry check further down fail.
    std::weak_ptr<bv::Texture> page = manager->materials[5]->mainTexture;
    ASSERT_FALSE(page.expired());
    EXPECT_EQ(page.lock()->width(), 1000) << "the uncolored page at the park's size too";
    world->step(); // the start; the colorings come a frame later
    world->step();

    for (int k : {5, 12}) {
        auto skin = manager->materials[size_t(k)]->mainTexture;
        ASSERT_TRUE(skin);
        // The name is what tells the coloring from the uncolored page, as both are 1000 wide.
        EXPECT_EQ(skin->name, "dino_" + std::to_string(k));
        EXPECT_EQ(skin->width(), 1000) << k;
        EXPECT_EQ(skin->height(), 675) << k;
    }
    // Pages count from 1 within each book: dinosaur 5 is on page 6 of the grass book, and 12, the
    // third meat-eater after 10 and 11, on page 3 of the meat book. Book and material must share
    // one texture, not two equal ones.
    EXPECT_EQ(manager->Grassbook->pageTexture(6), manager->materials[5]->mainTexture);
    EXPECT_EQ(manager->Meatbook->pageTexture(3), manager->materials[12]->mainTexture);
    EXPECT_TRUE(page.expired()) << "the page the coloring replaced is gone, cache and all";
    EXPECT_EQ(manager->Grassbook->pageTexture(1), manager->materials[0]->mainTexture)
        << "an unowned dinosaur's page stays";
    // Read as raw bytes, away from the texture loading that shrinks pictures, to see the size
    // stored in the file.
    std::ifstream file(brimvale::ColoringLoader::coloringPath(5), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    int width = 0, height = 0;
    ASSERT_TRUE(bv::peekImageSize(bytes.data(), bytes.size(), width, height));
    EXPECT_EQ(width, 2000) << "the saved file stays as it was";
    EXPECT_EQ(height, 1351);
}

TEST_F(Roster, NavMeshIsLoadedAndLiesOnTheGround) {
    open({});
    // The log capture is a fixture member and so exists before the world opens; a fallback to
    // baking would have left this message in it.
    EXPECT_FALSE(log.containsSubstring("bakes instead"));
    auto* nav = world->engine().subsystem<bv::NavigationSystem>();
    ASSERT_TRUE(nav->navMesh());
    // every waypoint and feeding spot is on the mesh, and the mesh is on the ground the taps hit
    std::vector<bv::Vec3> points;
    for (int k = 0; k < bv::art::SpeciesCount; ++k) {
        bv::GameObject* parent = bv::GameObject::find("DinoWaypoints/aiPos_" + std::to_string(k));
        ASSERT_NE(parent, nullptr);
        EXPECT_GE(parent->transform().childCount(), 3u) << k;
        for (bv::Transform* wp : parent->transform().children())
            points.push_back(wp->position());
    }
    points.push_back(bv::GameObject::find("GrassSpot")->transform().position());
    points.push_back(bv::GameObject::find("MeatSpot")->transform().position());
    for (bv::Vec3 p : points) {
        bv::Vec3 on;
        // The search reaches 0.3 around the point, and the checks after it narrow that to 0.2
        // sideways, so a point just off the mesh's edge is not accepted too easily.
        ASSERT_TRUE(nav->navMesh()->samplePosition(p, 0.3f, on)) << p.x << "," << p.z;
        EXPECT_NEAR(on.x, p.x, 0.2f);
        EXPECT_NEAR(on.z, p.z, 0.2f);
        // Stays -1 when the ray meets no ground, which the assertion below turns into a failure.
        // The test can use 0 as the border because the park's ground lies well above it.
        float ground = -1;
        // All hits are gathered because other colliders may lie between the start at height 30 and
        // the ground; only the object named Title counts.
        for (const bv::RaycastHit& hit : bv::Physics::raycastAll({{p.x, 30, p.z}, {0, -1, 0}}))
            if (hit.gameObject()->name() == "Title")
                ground = hit.point.y;
        ASSERT_GT(ground, 0) << "no ground under " << p.x << "," << p.z;
        EXPECT_NEAR(on.y, ground, 0.08f) << p.x << "," << p.z;
    }
}

// A dinosaur alone on a flat mesh: the wandering step with waypoints the test sets.
class Wandering : public ::testing::Test {
protected:
    bv::Engine engine;
    bv::GameObject* dinoObj = nullptr;
    Dino_AI* ai = nullptr;
    bv::LogCapture log;

    void SetUp() override {
        brimvale::resetAppState();
        engine.scenes().createScene("Test");
        auto* nav = engine.addSubsystem(std::make_unique<bv::NavigationSystem>());
        // A 40 x 40 square at height 0, cut into two triangles that turn the same way. Waypoints
        // must stay within 20 of the middle.
        std::vector<bv::Vec3> v = {{-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}};
        // Static, so the mesh is built once and shared by all tests of this fixture.
        static auto mesh = bv::NavMesh::build(v, {0, 1, 2, 0, 2, 3}, {});
        ASSERT_TRUE(mesh);
        nav->setNavMesh(mesh);
    }
    // Builds the waypoints as children in the order given, then the dinosaur at the origin. The
    // step comes last so that the first frame already sees the waypoints, speed and timer.
    void make(std::vector<bv::Vec3> waypoints, float changeTime, bool withAgent = true) {
        bv::GameObject* parent = bv::GameObject::create("aiPos");
        for (size_t i = 0; i < waypoints.size(); ++i)
            bv::GameObject::create("wp" + std::to_string(i), &parent->transform())
                ->transform()
                .setPosition(waypoints[i]);
        dinoObj = bv::GameObject::create("grass ani- 1");
        if (withAgent) {
            auto* a = dinoObj->addComponent<bv::NavMeshAgent>();
            a->radius = 0.1f;
            // High enough that speed 1 takes only 1/50 of a second to reach, so distances follow
            // from time almost directly.
            a->acceleration = 50;
        }
        dinoObj->addComponent<bv::Animator>();
        ai = dinoObj->addComponent<Dino_AI>();
        ai->aiPos = parent;
        ai->moveSpeed = 1;
        ai->changeTime = changeTime;
        engine.step();
    }
    float state() { return brimvale::dinoState(dinoObj); }
    void seconds(float s) {
        // Counts 60 frames to the second and rounds to the nearest: 0.55 s gives 33 frames.
        for (int k = 0, n = int(s * 60 + 0.5f); k < n; ++k)
            engine.step();
    }
};

TEST_F(Wandering, IdleWithinFifteenHundredthsWalkingBeyond) {
    struct Case {
        float away;
        float state;
    } cases[] = {{0.1f, 0}, {0.15f, 0}, {0.2f, 1}, {3, 1}};
    for (const Case& c : cases) {
        // The dinosaur starts at the origin, so the waypoint's x is its distance. The timer of 100
        // s never runs out here. One frame at speed 1 covers at most about 0.017, so the 0.2 case
        // is still beyond 0.15 when the state is read.
        make({{c.away, 0, 0}}, 100);
        EXPECT_FLOAT_EQ(state(), c.state) << c.away;
        // A new scene for each case, or the dinosaur and waypoints of the last one would remain
        // beside the new ones. The mesh belongs to the engine's subsystem and stays.
        engine.scenes().unloadScene(engine.scenes().activeScene());
        engine.scenes().createScene("Test");
    }
}

TEST_F(Wandering, TakesTheNextWaypointOnTheTimerAndLoops) {
    // far apart: each is left before it is reached
    make({{5, 0, 0}, {0, 0, 5}, {-5, 0, 0}}, 0.5f);
    auto* agent = dinoObj->getComponent<bv::NavMeshAgent>();
    std::vector<int> steps;
    for (int i = 0; i < 4; ++i) {
        steps.push_back(ai->aniStep);
        EXPECT_FLOAT_EQ(state(), 1);
        bv::Vec3 dest = agent->destination();
        bv::Vec3 wp = ai->targetPos[size_t(ai->aniStep)]->position();
        EXPECT_NEAR(bv::distance(dest, wp), 0, 0.2f);
        // Slightly longer than the timer: the readings fall near 0.02, 0.57, 1.12 and 1.67 s, and
        // the changes near 0.5, 1.0 and 1.5 s, so one change lies between each pair.
        seconds(0.55f);
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 0}));
    // In under two seconds at speed 1 the first waypoint, 5 away, cannot have been reached, so the
    // changes came from the timer and not from arriving.
    EXPECT_GT(bv::distance(dinoObj->transform().position(), {5, 0, 0}), 1);
}

TEST_F(Wandering, StopsWhileChosenOrHelpingAndWithoutAnAgent) {
    make({{5, 0, 0}, {0, 0, 5}}, 0.5f);
    ai->ai = false;
    // Twice the timer's length, enough for a change if wandering were not held.
    seconds(1);
    EXPECT_EQ(ai->aniStep, 0);
    ai->ai = true;
    brimvale::HelpManager::helpMode = true;
    seconds(1);
    EXPECT_EQ(ai->aniStep, 0);
    brimvale::HelpManager::helpMode = false;
    // Room for one change only. With two waypoints a second change would wrap back to 0, so 1 also
    // shows that the two seconds on hold did not add up to extra changes.
    seconds(0.6f);
    EXPECT_EQ(ai->aniStep, 1);

    engine.scenes().unloadScene(engine.scenes().activeScene());
    engine.scenes().createScene("Test");
    make({{5, 0, 0}}, 0.5f, false);
    seconds(1);
    EXPECT_EQ(ai->aniStep, 0);
    // The Korean text means "navigation agent"; the component reports the absent agent in the log
    // and the frames go on running.
    EXPECT_TRUE(log.containsSubstring("네비게이션 에이전트"));
}

} // namespace
} // namespace bvtest
