// Steering the dinosaur with the joystick (and keys), the attractor, and the blackout.

#include "app/stage/GameManager.h"
#include "app/stage/MoveCharacterToRotation.h"
#include "app/stage/Planet.h"
#include "app/stage/WalkPlayer.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/ui/FixedJoystick.h"
#include "tests/stage/StageFixture.h"

using namespace brimvale;

namespace bvtest {
namespace {

// Walks the dinosaur through the real first stage and measures where it ends up. Joystick and key
// input moves the carrier over the planet, while the dinosaur turns in the carrier's frame and its
// animator's State goes from 0 at rest to 1 when walking. Tests note a starting position, step
// frames at 60 to the second, and then compare. A finger put down by hold stays down until letGo,
// so everything between the two happens under a steady push.
class Movement : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        openStage(0);
        frames(30); // settle on the ground
        carrier = object("DinoDummy");
        dino = object("Manager")->getComponent<GameManager>()->player();
        ASSERT_NE(dino, nullptr);
        ring = object("Canvas/Fixed Joystick");
    }
    // the finger on the ring, pushed by (h, v) of the ring's radius
    void hold(float h, float v) {
        bv::Rect r = ring->getComponent<bv::UIRect>()->screenRect();
        bv::Vec2 c{r.x + r.width / 2, r.y + r.height / 2};
        // The finger lands on the centre and gets a frame of its own before it moves, so the push
        // is a drag that began on the ring. An h of 1 takes it half the ring's width sideways, to
        // the edge.
        bv::Input::injectTouchDown(0, c);
        frames(1);
        bv::Input::injectTouchMove(0, c + bv::Vec2{h * r.width / 2, v * r.height / 2});
        frames(1);
    }
    void letGo() {
        bv::Input::injectTouchUp(0);
        frames(1);
    }
    float state() { return dino->getComponent<bv::Animator>()->getFloat("State"); }
    bv::GameObject* carrier = nullptr;
    bv::GameObject* dino = nullptr;
    bv::GameObject* ring = nullptr;
};

TEST_F(Movement, AtRestNothingMovesAndTheDinosaurIdles) {
    bv::Vec3 before = carrier->transform().position();
    bv::Quat facing = dino->transform().localRotation();
    frames(60);
    EXPECT_LT(bv::distance(carrier->transform().position(), before), 0.01f);
    // Exact equality is meant here: the facing must not be rewritten at rest, while the position
    // above may settle by up to 0.01.
    EXPECT_EQ(dino->transform().localRotation(), facing);
    EXPECT_EQ(state(), 0);
}

TEST_F(Movement, FullyRightWalksOneUnitASecondTowardTheCarriersMinusX) {
    hold(1, 0);
    ASSERT_NEAR(ring->getComponent<bv::FixedJoystick>()->horizontal(), 1, 1e-4f);
    bv::Vec3 start = carrier->transform().position();
    // Taken in world space before the walk, because the carrier tilts as it goes round. One unit
    // on a radius of 5 is 0.2 radians, so the straight line to the end point leans about 0.1 from
    // this direction, a dot product near 0.995 and well within the 0.97 asked for.
    bv::Vec3 minusX = carrier->transform().rotation() * bv::Vec3{-1, 0, 0};
    frames(60);
    bv::Vec3 moved = carrier->transform().position() - start;
    EXPECT_NEAR(moved.length(), 1.0f, 0.06f) << "one second at full deflection";
    EXPECT_GT(bv::dot(moved.normalized(), minusX), 0.97f);
    EXPECT_GT(bv::dot(dino->transform().localRotation() * bv::Vec3::forward(), bv::Vec3{-1, 0, 0}),
              0.999f);
    EXPECT_EQ(state(), 1);
    letGo();
    frames(1);
    EXPECT_EQ(state(), 0);
}

TEST_F(Movement, TheKeysSteerToo) {
    struct Case {
        const char* key;
        bv::Vec3 local; // expected direction in the carrier's frame
    };
    for (Case c : {Case{"Up", {0, 0, -1}}, Case{"W", {0, 0, -1}}, Case{"Left", {1, 0, 0}},
                   Case{"D", {-1, 0, 0}}, Case{"S", {0, 0, 1}}}) {
        bv::Vec3 start = carrier->transform().position();
        bv::Vec3 want = carrier->transform().rotation() * c.local;
        bv::Input::injectKeyDown(c.key);
        // Half a second at one unit a second gives the 0.5 expected below. The key is released
        // before the next case, so that two directions never add up.
        frames(30);
        bv::Input::injectKeyUp(c.key);
        frames(1);
        bv::Vec3 moved = carrier->transform().position() - start;
        EXPECT_NEAR(moved.length(), 0.5f, 0.06f) << c.key;
        EXPECT_GT(bv::dot(moved.normalized(), want), 0.97f) << c.key;
    }
}

TEST_F(Movement, TheAttractorHoldsTheWalkerOnThePlanetAllTheWayRound) {
    hold(0, 1);
    float lowest = 100, highest = 0;
    // The circumference is 2 * pi * 5, about 31.4 units, so 32 seconds at one unit a second go
    // just past the starting point.
    for (int f = 0; f < 60 * 32; ++f) { // a full circle of a radius-5 planet
        frames(1);
        float r = carrier->transform().position().length();
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
        bv::Vec3 up = carrier->transform().up();
        // A dot product of 0.995 allows a lean of about 5.7 degrees from the line through the
        // planet's centre, checked on every frame of the walk.
        ASSERT_GT(bv::dot(up, carrier->transform().position().normalized()), 0.995f) << f;
    }
    letGo();
    EXPECT_GT(lowest, 4.95f);
    EXPECT_LT(highest, 5.15f);
    auto* rb = carrier->getComponent<bv::Rigidbody>();
    // World gravity pulls in one fixed direction and would draw the walker off the far side of the
    // planet. Frozen rotation keeps contacts from tipping the body over.
    EXPECT_FALSE(rb->useGravity);
    EXPECT_TRUE(rb->freezeRotation());
}

TEST_F(Movement, BlackOutsEachLastTwoSecondsFromTheirOwnStart) {
    auto* move = dino->getComponent<MoveCharacterToRotation>();
    bv::GameObject* overlay = object("Canvas/BlackOut");
    carrier->getComponent<WalkPlayer>()->BlackOut(); // the carrier passes it on
    EXPECT_TRUE(move->blackedOut());
    EXPECT_TRUE(overlay->activeSelf());
    seconds(1);
    // The second blackout starts at 1 s and would end at 3 s, but it does not extend the first.
    // The overlay is still shown at 1.95 s and is gone at 2.05 s, when the first one's two seconds
    // are up.
    move->BlackOutEvent();
    seconds(0.95f);
    EXPECT_TRUE(overlay->activeSelf());
    seconds(0.1f); // 2.05 s after the first
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_FALSE(move->blackedOut());
    seconds(1); // the second routine ends too, leaving it hidden
    EXPECT_FALSE(overlay->activeSelf());
    // the blackout does not stop the dinosaur
    move->BlackOutEvent();
    hold(1, 0);
    frames(10);
    EXPECT_EQ(state(), 1);
    letGo();
}

TEST_F(Movement, WithoutAJoystickTheDinosaurStaysIdle) {
    // The joystick disappears after the stage has already been running, so this covers losing it
    // in the middle of play, not a start without one.
    ring->setActive(false);
    bv::Vec3 before = carrier->transform().position();
    frames(30);
    EXPECT_LT(bv::distance(carrier->transform().position(), before), 0.01f);
    EXPECT_EQ(state(), 0);
}

} // namespace
} // namespace bvtest
