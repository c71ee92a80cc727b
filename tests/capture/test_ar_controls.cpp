// The AR scene's way out, the orbit camera and the book-turning camera, driven by injected input.

#include <gtest/gtest.h>

#include "app/capture/BookCamera.h"
#include "app/capture/ButtonManager_AR.h"
#include "app/capture/Cam_rotate_zoom.h"
#include "app/frame/AppState.h"
#include "app/frame/PublicValue.h"
#include "engine/book/Book.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/Camera.h"

namespace bvtest {
namespace {

using brimvale::ButtonManager_AR;
using brimvale::Cam_rotate_zoom;
using brimvale::PublicValue;

// An engine with input and physics but no real scenes: asking for a scene just records its name.
// Tests inject touches or call a button, step the engine, and then look at the recorded names or
// the component's fields.
class ControlsTest : public ::testing::Test {
protected:
    std::unique_ptr<bv::Engine> engine;
    std::vector<std::string> opened;

    void SetUp() override {
        // The scene numbers and flags are static and outlive a test, so each test starts by
        // resetting them.
        brimvale::resetAppState();
        engine = std::make_unique<bv::Engine>();
        engine->scenes().createScene("02_AR");
        // Takes the place of building the scene: the name is noted and success reported, so a
        // scene change can be checked without loading any content.
        engine->scenes().setBuilder([this](bv::Scene&, const std::string& name) {
            opened.push_back(name);
            return true;
        });
        engine->addSubsystem(std::make_unique<bv::InputSystem>());
        engine->addSubsystem(std::make_unique<bv::PhysicsSystem>());
    }
    void step(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine->step();
    }
};

// The flag works as a count of reasons to stay: it starts at 1, and GoMain does nothing until it
// is back at 0.
TEST_F(ControlsTest, WayBackToTheMenuOpensOnlyAtZero) {
    auto* buttons = bv::GameObject::create("ARManager")->addComponent<ButtonManager_AR>();
    EXPECT_EQ(buttons->flag, 1);
    buttons->GoMain();
    step();
    EXPECT_TRUE(opened.empty()) << "closed at the start of the scene";
    EXPECT_EQ(PublicValue::SceneNumber, 0);

    buttons->IncreaseFlag();
    buttons->DecreaseFlag();
    EXPECT_EQ(buttons->flag, 1) << "increase then decrease gives the earlier value back";
    buttons->DecreaseFlag();
    // The flag goes 1, 0 and stays at 0. Had it gone to -1, a later increase would give 0 and
    // leave the way out open when it should be closed.
    buttons->DecreaseFlag();
    EXPECT_EQ(buttons->flag, 0) << "never below 0";

    // A scene number other than the menu's 0 shows that GoMain both writes the new number and
    // keeps the old one as the previous.
    PublicValue::SetSceneNumber(1);
    buttons->GoMain();
    step();
    // The scene opened is the loading one; where to go from there is carried by SceneNumber.
    ASSERT_EQ(opened, std::vector<std::string>{"04_Loading"});
    EXPECT_EQ(PublicValue::SceneNumber, 0);
    EXPECT_EQ(PublicValue::PreSceneNumber, 1);
}

TEST_F(ControlsTest, WayToTheWorldIsNeverBlocked) {
    auto* buttons = bv::GameObject::create("ARManager")->addComponent<ButtonManager_AR>();
    // Raises the flag to 2, which would hold GoMain back, to show that GoWorld does not look at
    // it.
    buttons->IncreaseFlag();
    buttons->GoWorld();
    step();
    EXPECT_EQ(opened, std::vector<std::string>{"04_Loading"});
    EXPECT_EQ(PublicValue::SceneNumber, 2);
    EXPECT_TRUE(PublicValue::bFromARToWorld);
}

TEST(ClampAngle, WrapsOnceThenClamps) {
    // At most one turn is added or taken away before clamping: 370 becomes 10, but 725 becomes 365
    // and is then cut to 360. Exactly 360 is not wrapped. Both functions must agree on every row.
    struct Case {
        float angle, min, max, expected;
    } cases[] = {{45, -5, 40, 40},        {-10, -5, 40, -5},      {20, -5, 40, 20},
                 {370, -360, 360, 10},    {-370, -360, 360, -10}, {725, -360, 360, 360},
                 {-725, -360, 360, -360}, {360, -360, 360, 360}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(Cam_rotate_zoom::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
        EXPECT_FLOAT_EQ(Cam_rotate_zoom::ClampAngleX(c.angle, c.min, c.max), c.expected) << c.angle;
    }
}

// An orbit camera around a pivot that is off the origin, so a placement that ignored the pivot
// would show.
class OrbitCamera : public ControlsTest {
protected:
    Cam_rotate_zoom* cam = nullptr;
    bv::GameObject* target = nullptr;

    void SetUp() override {
        ControlsTest::SetUp();
        target = bv::GameObject::create("Pivot");
        target->transform().setPosition({1, 2, 3});
        auto* obj = bv::GameObject::create("Camera");
        cam = obj->addComponent<Cam_rotate_zoom>();
        cam->target = target;
        cam->x = 99; // forced back to 20 on start
        // Another value the start must overwrite: with a limit of 5 left standing, the yaw of 20
        // would be out of range.
        cam->xMaxLimit = 5;
        step();
    }
    // Works out the expected pose from the camera's own fields: y is the pitch, x the yaw, and the
    // camera sits `distance` behind the pivot along its view. It therefore checks placement, while
    // the tests check the angles and distance themselves.
    void expectPlaced() {
        bv::Quat r = bv::Quat::euler(cam->y, cam->x, 0);
        bv::Vec3 want = target->transform().position() + r * bv::Vec3{0, 0, -cam->distance};
        bv::Vec3 got = cam->transform().position();
        EXPECT_NEAR(got.x, want.x, 1e-3f);
        EXPECT_NEAR(got.y, want.y, 1e-3f);
        EXPECT_NEAR(got.z, want.z, 1e-3f);
        EXPECT_LT(bv::angle(cam->transform().rotation(), r), 0.1f);
    }
};

TEST_F(OrbitCamera, StartsAtTwentyTwentyAndIsPlacedEveryFrame) {
    EXPECT_FLOAT_EQ(cam->x, 20);
    EXPECT_FLOAT_EQ(cam->y, 20);
    EXPECT_EQ(cam->xMaxLimit, 360);
    expectPlaced();
    // No touch is involved, so the camera has to follow the pivot by itself on the next frame.
    target->transform().setPosition({-4, 0, 0});
    step();
    expectPlaced();
}

TEST_F(OrbitCamera, OneFingerTurnsAndPitchStopsAtForty) {
    bv::Input::injectTouchDown(0, {600, 600});
    step(); // began: no turn yet
    EXPECT_FLOAT_EQ(cam->x, 20);
    // The 40 pixels turn the yaw by 40 * 45 * 0.01 = 18 degrees, to 38. Screen y grows upwards, so
    // going from 600 to 100 is a drag down.
    bv::Input::injectTouchMove(0, {640, 100}); // 40 right, 500 down
    step();
    EXPECT_NEAR(cam->x, 20 + 40 * 45 * 0.01f, 1e-3f);
    EXPECT_FLOAT_EQ(cam->y, 40) << "pitch dragged past its limit";
    expectPlaced();
    bv::Input::injectTouchMove(0, {640, 9000}); // far up: pitch falls to its lower limit
    step();
    EXPECT_FLOAT_EQ(cam->y, -5);
    bv::Input::injectTouchUp(0);
    step(2);
}

TEST_F(OrbitCamera, YawPastAFullTurnWrapsOnce) {
    bv::Input::injectTouchDown(0, {0, 300});
    step();
    // 1000 pixels at 0.45 degrees each are 450; 20 + 450 = 470, and one turn less is 110, inside
    // the yaw limits.
    bv::Input::injectTouchMove(0, {1000, 300}); // +450 degrees: 470, wrapped to 110
    step();
    EXPECT_NEAR(cam->x, 110, 1e-3f);
    bv::Input::injectTouchUp(0);
    step(2);
}

// Half a unit of distance per pixel of gap: 40 pixels wider adds 20, 20 narrower takes off 10. The
// last two rows run far past the limits and stop at 60 and 1.
TEST_F(OrbitCamera, PinchChangesTheDistanceWithinItsLimits) {
    struct Case {
        float fromGap, toGap, expected;
    } cases[] = {{200, 240, 15 + 20}, {200, 180, 15 - 10}, {100, 900, 60}, {600, 100, 1}};
    for (const Case& c : cases) {
        // Set back every round, because the expected values count from 15.
        cam->distance = 15;
        // The fingers lie level and move evenly about x = 640, so the gap is the plain difference
        // in x.
        bv::Input::injectTouchDown(0, {640 - c.fromGap / 2, 360});
        bv::Input::injectTouchDown(1, {640 + c.fromGap / 2, 360});
        step();
        EXPECT_FLOAT_EQ(cam->distance, 15) << "no movement yet";
        bv::Input::injectTouchMove(0, {640 - c.toGap / 2, 360});
        bv::Input::injectTouchMove(1, {640 + c.toGap / 2, 360});
        step();
        EXPECT_FLOAT_EQ(cam->distance, c.expected) << c.fromGap << " -> " << c.toGap;
        EXPECT_FLOAT_EQ(cam->x, 20) << "two fingers do not turn";
        expectPlaced();
        // Both fingers must be lifted and the engine stepped, or the next round would not begin
        // with fresh touches and its first frame would already count as movement.
        bv::Input::injectTouchUp(0);
        bv::Input::injectTouchUp(1);
        step(2);
    }
}

TEST_F(OrbitCamera, ThreeFingersNeitherTurnNorZoom) {
    for (int f = 0; f < 3; ++f)
        bv::Input::injectTouchDown(f, {100.0f + 200 * f, 300});
    step();
    // The fingers move by different amounts, so both the gaps and the positions change; a camera
    // that looked at just the first one or two would react.
    for (int f = 0; f < 3; ++f)
        bv::Input::injectTouchMove(f, {300.0f + 300 * f, 500});
    step();
    EXPECT_FLOAT_EQ(cam->x, 20);
    EXPECT_FLOAT_EQ(cam->y, 20);
    EXPECT_FLOAT_EQ(cam->distance, 15);
    expectPlaced();
}

// Two books with a front and a back edge each, plus a collider that belongs to neither, all in
// front of one camera. Tests tap where an edge appears on screen and read the books' pages.
class BookEdges : public ControlsTest {
protected:
    bv::Camera* camera = nullptr;
    bv::Book *grass = nullptr, *meat = nullptr;

    void SetUp() override {
        ControlsTest::SetUp();
        auto* camObj = bv::GameObject::create("BookCam");
        camObj->transform().setPosition({0, 0, -10});
        camera = camObj->addComponent<bv::Camera>();
        grass = bv::GameObject::create("GrassBook")->addComponent<bv::Book>();
        meat = bv::GameObject::create("MeatBook")->addComponent<bv::Book>();
        grass->pageCount = meat->pageCount = 10;
        auto* bc = camObj->addComponent<brimvale::BookCamera>();
        bc->book1 = grass;
        bc->book2 = meat;
        // The edges are 2 units apart and 1.5 wide, so half a unit separates neighbours and a tap
        // at a centre can hit just one.
        edge("FrontCollider_Grass", {-3, 1, 0});
        edge("BackCollider_Grass", {-1, 1, 0});
        edge("FrontCollider_Meat", {1, 1, 0});
        edge("BackCollider_Meat", {3, 1, 0});
        edge("Table", {0, -2, 0});
        step();
    }
    void edge(const char* name, bv::Vec3 at) {
        auto* obj = bv::GameObject::create(name);
        obj->transform().setPosition(at);
        obj->addComponent<bv::BoxCollider>()->size = {1.5f, 1.5f, 0.2f};
    }
    // Goes through the camera, so the tests stay right if its position or field of view changes.
    bv::Vec2 screenOf(const char* name) {
        bv::Vec3 p = camera->worldToScreenPoint(bv::GameObject::find(name)->transform().position());
        return {p.x, p.y};
    }
    void release(std::initializer_list<int> fingers) {
        for (int f : fingers)
            bv::Input::injectTouchUp(f);
        step(2);
    }
};

TEST_F(BookEdges, EachEdgeTurnsItsBookItsWay) {
    struct Case {
        const char* collider;
        int grassPage, meatPage; // after the tap, from page 2 of both
    } cases[] = {{"BackCollider_Grass", 3, 2},
                 {"FrontCollider_Grass", 1, 2},
                 {"BackCollider_Meat", 2, 3},
                 {"FrontCollider_Meat", 2, 1},
                 {"Table", 2, 2}};
    for (const Case& c : cases) {
        // Both books go back to page 2 each round, which leaves room to turn either way and makes
        // the book that should stay still checkable.
        grass->turnToPage(2);
        meat->turnToPage(2);
        bv::Input::injectTouchDown(0, screenOf(c.collider));
        step();
        EXPECT_EQ(grass->currentPage(), c.grassPage) << c.collider;
        EXPECT_EQ(meat->currentPage(), c.meatPage) << c.collider;
        step(3); // held: no more turns
        EXPECT_EQ(grass->currentPage(), c.grassPage) << c.collider;
        release({0});
    }
}

TEST_F(BookEdges, TwoFingersInOneFrameTurnTwice) {
    bv::Vec2 edgeAt = screenOf("BackCollider_Grass");
    bv::Input::injectTouchDown(0, edgeAt);
    // Eight pixels aside: a second touch of its own, still on the same edge. The book goes from
    // page 1 to 3.
    bv::Input::injectTouchDown(1, edgeAt + bv::Vec2{8, 8});
    step();
    EXPECT_EQ(grass->currentPage(), 3);
    release({0, 1});
}

TEST_F(BookEdges, OnlyAJustBegunFirstTouchTurns) {
    // a finger that slides onto the edge without lifting
    bv::Input::injectTouchDown(0, screenOf("Table") + bv::Vec2{0, -200});
    // The touch begins away from the edges, so by the time it gets to one it is a moving touch, no
    // longer one that has just begun.
    step();
    bv::Input::injectTouchMove(0, screenOf("BackCollider_Grass"));
    step();
    EXPECT_EQ(grass->currentPage(), 1);
    // while it is held, a second finger landing on an edge does not count either
    bv::Input::injectTouchDown(1, screenOf("BackCollider_Meat"));
    // The second finger has just begun, but the first touch is the held one, and that is the one
    // that decides.
    step();
    EXPECT_EQ(meat->currentPage(), 1);
    release({0, 1});
}

} // namespace
} // namespace bvtest
