// Touch phases across frames, from injected fingers and from the mouse.

#include <string>
#include <vector>

#include "tests/input/InputFixture.h"

using bv::Input;
using bv::Touch;
using bv::TouchPhase;
using bv::Vec2;

namespace bvtest {
namespace {

// Adds no members, so input comes from InputFixture. The tests queue events first, run frame(),
// and only then read the polled state.
class Touches : public InputFixture {};

// Each row acts, runs one frame and compares. The rows share one finger, so their order matters: a
// row's delta is measured from the position the row before it left.
TEST_F(Touches, OneFingerGoesThroughEveryPhaseInItsOwnFrame) {
    struct Frame {
        std::function<void()> act;
        int count;
        TouchPhase phase;
        Vec2 position, delta;
    };
    const std::vector<Frame> frames = {
        {[] {
             Input::injectTouchDown(0, {10, 20});
         },
         1,
         TouchPhase::Began,
         {10, 20},
         {0, 0}},
        {[] {}, 1, TouchPhase::Stationary, {10, 20}, {0, 0}},
        {[] {
             // From (10, 20) to (15, 18) is a delta of (5, -2).
             Input::injectTouchMove(0, {15, 18});
         },
         1,
         TouchPhase::Moved,
         {15, 18},
         {5, -2}},
        {[] {
             // A move to the place where the finger already is counts as no movement, so the phase
             // is Stationary although an event came in.
             Input::injectTouchMove(0, {15, 18});
         },
         1,
         TouchPhase::Stationary,
         {15, 18},
         {0, 0}},
        {[] {
             Input::injectTouchMove(0, {25, 18});
         },
         1,
         TouchPhase::Moved,
         {25, 18},
         {10, 0}},
        {[] { Input::injectTouchUp(0); }, 1, TouchPhase::Ended, {25, 18}, {0, 0}},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        frames[i].act();
        frame();
        // Fatal on a mismatch, because getTouch(0) below needs a touch to read.
        ASSERT_EQ(Input::touchCount(), frames[i].count) << "frame " << i;
        Touch t = Input::getTouch(0);
        EXPECT_EQ(t.phase, frames[i].phase) << "frame " << i << ": " << bv::touchPhaseName(t.phase);
        EXPECT_EQ(t.position, frames[i].position) << "frame " << i;
        EXPECT_EQ(t.deltaPosition, frames[i].delta) << "frame " << i;
        EXPECT_EQ(t.fingerId, 0);
    }
    // The lifted finger was still counted in its Ended frame, at its last position; one more frame
    // removes it.
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

// Four events queued in one frame come out over three: Began, Ended, then Began for the second
// tap. A tap shorter than a frame therefore still shows both its press and its release.
TEST_F(Touches, PressAndReleaseInOneFrameAreSeenInTwoFrames) {
    Input::injectTouchDown(3, {50, 50});
    Input::injectTouchMove(3, {52, 50});
    Input::injectTouchUp(3);
    Input::injectTouchDown(3, {90, 10}); // a second tap of the same finger
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    // The move is folded into the press, so the touch begins at (52, 50) and not at (50, 50).
    EXPECT_EQ(Input::getTouch(0).position, (Vec2{52, 50}));
    EXPECT_EQ(Input::getTouch(0).fingerId, 3);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    frame();
    // The second press waited until the Ended frame of the first tap had been shown, and keeps its
    // own position.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::getTouch(0).position, (Vec2{90, 10}));
    frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);
}

TEST_F(Touches, TwoFingersGiveThePinchMeasure) {
    Input::injectTouchDown(0, {90, 50});
    Input::injectTouchDown(1, {110, 50});
    frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(1).phase, TouchPhase::Began);
    // Both moves go in before one frame, so the two touches carry deltas from the same earlier
    // frame: the spread was 110 - 90 = 20 and becomes 120 - 80 = 40.
    Input::injectTouchMove(0, {80, 50});
    Input::injectTouchMove(1, {120, 50});
    frame();
    ASSERT_EQ(Input::touchCount(), 2);
    Touch a = Input::getTouch(0), b = Input::getTouch(1);
    EXPECT_EQ(a.phase, TouchPhase::Moved);
    EXPECT_EQ(b.phase, TouchPhase::Moved);
    EXPECT_FLOAT_EQ(fingerSpread(a, b), 40);
    EXPECT_FLOAT_EQ(spreadBefore(a, b), 20);
    // the first finger lifts; the second stays second in this frame and first in the next
    Input::injectTouchUp(0);
    frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::getTouch(1).phase, TouchPhase::Stationary);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    // An index is only a place in this frame's list. Code that follows a finger across frames has
    // to compare fingerId.
    EXPECT_EQ(Input::getTouch(0).fingerId, 1);
}

// Large device ids such as 7001 are mapped to small finger ids, counted from 0.
TEST_F(Touches, DeviceFingersGetTheLowestFreeIdAndItIsReused) {
    using bv::PointerKey;
    using bv::PointerSource;
    auto& s = input->state();
    s.pointerDown({PointerSource::Device, 7001}, {1, 1});
    s.pointerDown({PointerSource::Device, 7002}, {2, 2});
    frame();
    EXPECT_EQ(Input::getTouch(0).fingerId, 0);
    EXPECT_EQ(Input::getTouch(1).fingerId, 1);
    s.pointerUp({PointerSource::Device, 7001});
    frame();
    s.pointerDown({PointerSource::Device, 7003}, {3, 3}); // id 0 is free only once 7001 is gone
    frame();
    ASSERT_EQ(Input::touchCount(), 2);
    // The list keeps the order of the presses, not of the ids: 7002 with id 1 comes before 7003,
    // which took over id 0.
    EXPECT_EQ(Input::getTouch(0).fingerId, 1);
    EXPECT_EQ(Input::getTouch(1).fingerId, 0);
    EXPECT_EQ(Input::getTouch(1).phase, TouchPhase::Began);
}

TEST_F(Touches, LosingFocusCancelsFingersAndReleasesKeys) {
    Input::injectTouchDown(0, {5, 5});
    Input::injectKeyDown("Space");
    frame();
    input->state().cancelAll();
    frame();
    // A canceled finger is still listed for one frame, like a lifted one, but it no longer counts
    // as held.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Canceled);
    EXPECT_TRUE(Input::getKeyUp("Space"));
    EXPECT_FALSE(Input::primaryPointerHeld());
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(Touches, LeftMouseButtonIsOneFinger) {
    // Without a button down, a move changes mousePosition and creates no touch.
    Input::injectMouseMove({30, 40});
    frame();
    EXPECT_EQ(Input::mousePosition(), (Vec2{30, 40}));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::primaryPointerHeld());

    Input::injectMouseButton(0, true);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::getTouch(0).position, (Vec2{30, 40}));
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(Input::primaryPointerHeld());

    Input::injectMouseMove({36, 44});
    frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    // (36, 44) - (30, 40) = (6, 4).
    EXPECT_EQ(Input::getTouch(0).deltaPosition, (Vec2{6, 4}));
    EXPECT_FALSE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(Input::getMouseButton(0));

    // a click inside one frame still shows as a press and then a release
    Input::injectMouseButton(0, false);
    // With the button already held, these three events take three frames: Ended for the old press,
    // then Began and Ended for the click.
    Input::injectMouseButton(0, true);
    Input::injectMouseButton(0, false);
    frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::getMouseButtonUp(0));
    frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(Touches, RightMouseButtonPinchesAboutTheScreenCentre) {
    Input::injectMouseMove({120, 50}); // screen 200 x 100, centre (100, 50)
    Input::injectMouseButton(1, true);
    frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(0).position, (Vec2{120, 50}));
    // The second finger mirrors the mouse through the centre: (200 - 120, 100 - 50) = (80, 50).
    EXPECT_EQ(Input::getTouch(1).position, (Vec2{80, 50}));

    Input::injectMouseMove({140, 60});
    frame();
    Touch a = Input::getTouch(0), b = Input::getTouch(1);
    EXPECT_EQ(b.position, (Vec2{60, 40}));
    EXPECT_EQ(a.phase, TouchPhase::Moved);
    EXPECT_EQ(b.phase, TouchPhase::Moved);
    // The fingers were 40 apart and are now 80 apart in x and 20 in y, about 82.5, so moving away
    // from the centre widens the pinch.
    EXPECT_GT(fingerSpread(a, b), spreadBefore(a, b));

    Input::injectMouseButton(1, false);
    frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::getTouch(1).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(Touches, MouseAsTouchCanBeSwitchedOff) {
    // This stops only the touches made from the mouse. The button state stays, and
    // primaryPointerHeld still reports the press with no touch in the list.
    input->state().setMouseAsTouch(false);
    Input::injectMouseButton(0, true);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_TRUE(Input::getMouseButton(0));
    EXPECT_TRUE(Input::primaryPointerHeld());
}

} // namespace
} // namespace bvtest
