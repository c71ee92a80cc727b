// The world camera in overview: clamps, pan limits, pinch range, and which taps count.

#include "tests/world/WorldFixture.h"

#include "engine/automation/Script.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

namespace bvtest {
namespace {

using brimvale::WorldCamera;

TEST(WorldCameraClamps, AnglesWrapOnceThenClamp) {
    struct Case {
        float angle, lo, hi, expected;
    } cases[] = {
        {370, 10, 80, 10},     // wraps to 10
        {725, -360, 360, 360}, // one wrap only: 365, then the clamp
        {-400, -360, 360, -40}, {-725, -360, 360, -360}, {45, 10, 80, 45}, {0, 10, 80, 10},
    };
    // Without the wrap 370 would clamp to 80 and not 10. The negative side mirrors it: -400
    // becomes -40, while -725 becomes -365 after its single wrap and is then held at -360. Both
    // functions must agree on every case.
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(WorldCamera::ClampAngle(c.angle, c.lo, c.hi), c.expected) << c.angle;
        EXPECT_FLOAT_EQ(WorldCamera::ClampAngleX(c.angle, c.lo, c.hi), c.expected) << c.angle;
    }
}

TEST(WorldCameraTaps, DinosaurNamesGiveTheirIndex) {
    // Grass names have a space after the dash and give the number minus 1; meat names have none
    // and give the number plus 9. The whole name must match with a number from 1 to 10, so a
    // leading zero, another case or a trailing letter gives -1.
    struct Case {
        const char* name;
        int index;
    } cases[] = {{"grass ani- 1", 0},   {"grass ani- 10", 9}, {"meat-1", 10},
                 {"meat-10", 19},       {"meat-11", -1},      {"meat-0", -1},
                 {"grass ani- 01", -1}, {"grass ani-1", -1},  {"Meat-3", -1},
                 {"meat-3x", -1},       {"food_meat", -1},    {"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(WorldCamera::dinoIndexOfName(c.name), c.index) << c.name;
}

class Overview : public WorldScene {};

// the camera stays `distance` behind the pivot along its own viewing direction
void expectBehindPivot(bv::Transform& camera, bv::Vec3 pivot, float distance) {
    // Uses the rotation the camera has now, so this checks its position against its own direction
    // and says nothing of which angle that should be.
    bv::Vec3 expected = pivot + camera.rotation() * bv::Vec3{0, 0, -distance};
    EXPECT_NEAR(bv::distance(camera.position(), expected), 0, 1e-3f);
}

TEST_F(Overview, StartsAtTheParkMiddleAndPansToTheLimits) {
    open({});
    bv::Vec3 pivot = bv::GameObject::find("Pivot")->transform().position();
    EXPECT_NEAR(pivot.x, 0, 1e-4f);
    EXPECT_NEAR(pivot.y, 7.584616f, 1e-4f);
    EXPECT_NEAR(pivot.z, 0, 1e-4f);
    expectBehindPivot(camera(), pivot, 10);

    // 0.075 world units per pixel
    drag(0, {400, 300}, {10, 0}, 4);
    // Four moves of 10 pixels make 40, and 40 x 0.075 = 3.
    EXPECT_NEAR(cam().pivot().x, 3.0f, 1e-3f);

    struct Case {
        bv::Vec2 step;
        float x, z;
    } cases[] = {{{60, 0}, 20, 0}, {{-60, 0}, -20, 0}, {{0, 60}, -20, 10}, {{0, -60}, -20, -15}};
    // The cases build on each other, as the pivot is not reset between them. Each drag is 600
    // pixels, or 45 units: from 3 to the limit 20, from 20 down to -20, and then z from 0 to 10
    // and from 10 to -15, with x left at -20.
    for (const Case& c : cases) {
        drag(0, {640, 360}, c.step, 10);
        EXPECT_FLOAT_EQ(cam().pivot().x, c.x);
        // pivot() is a pair on the ground plane: its y is the world's z.
        EXPECT_FLOAT_EQ(cam().pivot().y, c.z);
        bv::Vec3 p = bv::GameObject::find("Pivot")->transform().position();
        EXPECT_FLOAT_EQ(p.x, c.x);
        EXPECT_FLOAT_EQ(p.z, c.z);
        expectBehindPivot(camera(), p, 10);
    }
}

TEST_F(Overview, PinchKeepsTheDistanceBetweenFiveAndFifteen) {
    open({});
    pinch(100, 110, 2); // spreading brings the camera closer: 10 px x 0.3
    // Starts from the distance of 10: 10 - 3 = 7.
    EXPECT_NEAR(cam().overviewDistance(), 7, 1e-3f);
    pinch(100, 700, 10);
    EXPECT_FLOAT_EQ(cam().overviewDistance(), 5);
    pinch(700, 100, 10);
    // The limit must hold the stored distance itself. The pinch before was worth 180 units; had
    // the excess been kept, 7 - 180 = -173, and the same way back would end at 7 and not at 15.
    EXPECT_FLOAT_EQ(cam().overviewDistance(), 15);
    expectBehindPivot(camera(), bv::GameObject::find("Pivot")->transform().position(), 15);
    // the wheel does nothing in overview
    bv::Input::injectScroll(0.3f);
    world->step(2);
    EXPECT_FLOAT_EQ(cam().overviewDistance(), 15);
}

TEST_F(Overview, OnlyTheFirstFingersPressTaps) {
    open({5});
    bv::GameObject& tri = dino(5);
    // first finger held on the grass (clear of the interface), then a second one comes down on
    // the dinosaur
    bv::Input::injectTouchDown(0, {300, 150});
    world->step(3);
    // The screen point is taken at the moment of the press, since the dinosaur wanders and an
    // earlier point could miss it.
    bv::Input::injectTouchDown(1, onScreen(tri));
    world->step(3);
    bv::Input::injectTouchUp(1);
    bv::Input::injectTouchUp(0);
    world->step(2);
    // Neither finger may choose: the first pressed on grass, and the second, though on the
    // dinosaur, was not the first down.
    EXPECT_FALSE(cam().isSelected);
    EXPECT_EQ(navi().agentObj, nullptr);

    // The same dinosaur with one finger alone, which shows that it could be tapped and that the
    // second finger was what made the difference above.
    world->tap(onScreen(tri));
    EXPECT_TRUE(cam().isSelected);
    EXPECT_EQ(navi().agentObj, &tri);
    EXPECT_EQ(brimvale::PublicValue::DinoNumber, 5);
    EXPECT_TRUE(active("SelectRing"));
}

TEST_F(Overview, HelpModeAndPopUpsStopGesturesAndTaps) {
    open({5});
    bv::Vec3 before = camera().position();
    brimvale::HelpManager::helpMode = true;
    // Would move the pivot by 13.5 in x and 9 in z if it counted, both inside the pan limits, so a
    // gesture let through could not go unnoticed.
    drag(0, {400, 300}, {30, 20}, 6);
    pinch(100, 600, 6);
    world->tap(onScreen(dino(5)));
    EXPECT_EQ(cam().pivot().x, 0);
    EXPECT_EQ(cam().overviewDistance(), 10);
    EXPECT_FALSE(cam().isSelected);
    EXPECT_NEAR(bv::distance(camera().position(), before), 0, 1e-4f);
    // Help mode is a static flag and not part of the world, so it must be off again before the
    // pop-up can be tested on its own.
    brimvale::HelpManager::helpMode = false;

    cam().SetBoolPopUp();
    EXPECT_TRUE(cam().popupOn);
    drag(0, {400, 300}, {30, 20}, 6);
    world->tap(onScreen(dino(5)));
    EXPECT_FALSE(cam().isSelected);
    EXPECT_NEAR(bv::distance(camera().position(), before), 0, 1e-4f);
    cam().SetBoolPopUp();
    EXPECT_FALSE(cam().popupOn);
    // The third call shows that the method flips the flag each time and can switch it on again
    // after it was off.
    cam().SetBoolPopUp();
    EXPECT_TRUE(cam().popupOn);
}

TEST_F(Overview, GroundAndFoodTapsActOnlyInTheirModes) {
    open({5, 11});
    choose(5);
    world->step();
    bv::Vec3 arrow = bv::GameObject::find("DestArrow")->transform().position();
    // Turned into a screen point once and used for both taps, so that only the mode differs
    // between them.
    bv::Vec2 grass = world->screenPoint({-2, 6.9f, 3});
    world->tap(grass); // no mode: the ground does nothing
    EXPECT_NEAR(bv::distance(bv::GameObject::find("DestArrow")->transform().position(), arrow), 0,
                0.05f);

    navi().SetIsMoveTrue();
    world->tap(grass);
    bv::Vec3 dest = bv::GameObject::find("DestArrow")->transform().position();
    // The loose tolerance allows for the tap's ray meeting the ground a little off the chosen
    // point, whose height of 6.9 need not be the ground's exactly.
    EXPECT_NEAR(dest.x, -2, 0.4f);
    EXPECT_NEAR(dest.z, 3, 0.4f);
    EXPECT_FLOAT_EQ(dest.y, arrow.y); // the marker keeps its own height

    // the meat is not a plant-eater's food, even in eat mode
    navi().SetInitIsMove();
    // A toggle, so it switches eat mode on only because it was off before.
    navi().SetIsEat();
    bv::GameObject* meat = bv::GameObject::find("food_meat");
    world->tap(onScreen(*meat, 0.15f));
    EXPECT_NEAR(bv::distance(bv::GameObject::find("DestArrow")->transform().position(), dest), 0,
                0.05f);
    bv::GameObject* food = bv::GameObject::find("food_grass");
    world->tap(onScreen(*food, 0.2f));
    bv::Vec3 spot = bv::GameObject::find("GrassSpot")->transform().position();
    dest = bv::GameObject::find("DestArrow")->transform().position();
    // The marker goes to the feeding spot itself and not to where the food was touched, hence the
    // much tighter tolerance than for the ground.
    EXPECT_NEAR(dest.x, spot.x, 1e-3f);
    EXPECT_NEAR(dest.z, spot.z, 1e-3f);
    EXPECT_TRUE(bv::GameObject::find("FollowGrass")
                    ->getComponent<brimvale::FollowTransform_grass>()
                    ->isEatting);
}

} // namespace
} // namespace bvtest

namespace bvtest {
namespace {

TEST_F(Overview, ScriptsTapDinosaursAndButtonsByName) {
    open({5});
    std::string error;
    // An object's name runs to the end of its line, spaces included. "grass ani- 6" is dinosaur 5,
    // as names count from 1.
    auto script = bv::Script::parse("tapon grass ani- 6\nframes 2\n"
                                    "tapon WorldInterface/ActionButtons/WalkButton\nframes 2\n"
                                    "tapon no such thing\n",
                                    "tour.txt", error);
    // Parsing succeeds although the last name does not exist, because names are looked up only
    // when their line runs.
    ASSERT_TRUE(script) << error;
    // As a subsystem of the engine the runner advances with world->step(), so the test needs no
    // calls of its own to drive it.
    auto* runner = world->engine().addSubsystem(std::make_unique<bv::ScriptRunner>(*script));
    world->step(3);
    EXPECT_EQ(navi().agentObj, &dino(5));
    world->step(20); // the buttons slide in, then the walk button is pressed
    EXPECT_TRUE(navi().isMove);
    // A tap that finds nothing ends the script with exit code 1, and the message gives the
    // script's line, here the fifth.
    EXPECT_TRUE(runner->finished());
    EXPECT_EQ(runner->exitCode(), 1);
    EXPECT_TRUE(log.containsSubstring("tour.txt:5: no object \"no such thing\" on the screen"));
}

} // namespace
} // namespace bvtest

namespace bvtest {
namespace {

// Both books lie whole on the screen in the book view, whatever the screen's shape.
TEST_F(WorldScene, TheBookViewShowsBothBooksWholeOnEveryScreenShape) {
    open({});
    bv::GameObject* books = bv::GameObject::find("WorldBooks");
    ASSERT_NE(books, nullptr);
    bv::Transform* camTransform = books->transform().find("BookCam"); // inactive until opened
    ASSERT_NE(camTransform, nullptr);
    bv::GameObject* cam = &camTransform->gameObject();
    cam->setActive(true);
    // A wide and a squarer screen, then the same two upright.
    for (auto [w, h] : {std::pair{1280, 720}, {800, 600}, {720, 1280}, {600, 800}}) {
        // The screen size is set with or without a render system; when there is one, both must be
        // given the same size.
        if (bv::RenderSystem* r = bv::RenderSystem::current())
            r->setScreenSize(w, h);
        bv::Screen::setSize(w, h);
        // Two frames let whatever follows the screen's size settle before the books are measured.
        world->step();
        world->step();
        const bv::Camera* camera = cam->getComponent<bv::Camera>();
        for (const char* edge :
             {"WorldBooks/FrontCollider_Grass", "WorldBooks/BackCollider_Meat"}) {
            const bv::Vec3 c = bv::GameObject::find(edge)->transform().position();
            // The four corners of a 0.9 x 0.7 rectangle around each collider's centre stand for
            // the book. Straight edges stay straight in the projection, so with all corners on the
            // screen the rest is too.
            for (float dx : {-0.45f, 0.45f})
                for (float dz : {-0.35f, 0.35f}) {
                    const bv::Vec3 p = camera->worldToScreenPoint({c.x + dx, c.y, c.z + dz});
                    EXPECT_GE(p.x, 0) << edge << " at " << w << "x" << h;
                    EXPECT_LE(p.x, w) << edge << " at " << w << "x" << h;
                    EXPECT_GE(p.y, 0) << edge << " at " << w << "x" << h;
                    EXPECT_LE(p.y, h) << edge << " at " << w << "x" << h;
                }
        }
    }
    // The size is static and would otherwise carry over to the tests after this one, which use
    // points made for 1280 x 720.
    bv::Screen::setSize(1280, 720);
}

} // namespace
} // namespace bvtest
