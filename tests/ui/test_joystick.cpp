// The fixed joystick's axes follow a dragged finger.

#include "engine/ui/FixedJoystick.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIImage.h"
#include "tests/ui/UIFixture.h"

namespace bvtest {
namespace {

using bv::Input;
using bv::Vec2;

class Joystick : public UIFixture {
protected:
    Joystick() {
        bv::GameObject* root = canvas();
        auto* c = root->getComponent<bv::Canvas>();
        c->referenceWidth = Width / 2; // reference pixels are two screen pixels
        c->referenceHeight = Height / 2;
        bv::GameObject* ring = element(root, "Fixed Joystick", {20, 20}, {50, 50});
        ring->addComponent<bv::UIImage>();
        bv::GameObject* knob = bv::GameObject::create("Handle", &ring->transform());
        handle = knob->addComponent<bv::UIRect>();
        handle->anchorMin = handle->anchorMax = {0.5f, 0.5f};
        handle->size = {20, 20};
        knob->addComponent<bv::UIImage>();
        stick = ring->addComponent<bv::FixedJoystick>();
    }
    // the ring is 100 screen pixels wide, centred at (90, 90)
    const Vec2 centre{90, 90};
    bv::FixedJoystick* stick = nullptr;
    bv::UIRect* handle = nullptr;
};

TEST_F(Joystick, ReportsFullRightWhenDraggedFullyRightAndRestsOnRelease) {
    struct Step {
        Vec2 offset;
        float horizontal, vertical;
    };
    const Step steps[] = {
        {{0, 0}, 0, 0},
        {{50, 0}, 1, 0},  // the ring's edge
        {{200, 0}, 1, 0}, // beyond it: clamped
        {{25, 25}, 0.5f, 0.5f},
        {{0, -80}, 0, -1},
        {{-300, 300}, -std::sqrt(0.5f), std::sqrt(0.5f)}, // clamped to the circle
    };
    Input::injectTouchDown(0, centre);
    frame();
    for (const Step& s : steps) {
        Input::injectTouchMove(0, centre + s.offset);
        frame();
        EXPECT_NEAR(stick->horizontal(), s.horizontal, 1e-4f) << s.offset.x << "," << s.offset.y;
        EXPECT_NEAR(stick->vertical(), s.vertical, 1e-4f) << s.offset.x << "," << s.offset.y;
        EXPECT_TRUE(bv::UI::isPointerOverUI(0));
    }
    Input::injectTouchMove(0, centre + Vec2{200, 0});
    frame();
    // the handle sits on the ring's edge: 25 reference pixels right of the centre
    EXPECT_NEAR(handle->position.x, 25, 1e-3f);
    EXPECT_NEAR(handle->position.y, 0, 1e-3f);

    Input::injectTouchUp(0);
    frame();
    EXPECT_EQ(stick->horizontal(), 0);
    EXPECT_EQ(stick->vertical(), 0);
    EXPECT_EQ(handle->position, (Vec2{0, 0}));
}

TEST_F(Joystick, OnlyTheFingerThatPressedItSteers) {
    Input::injectTouchDown(0, centre);
    Input::injectTouchDown(1, {500, 300}); // the other hand, on the world
    frame();
    Input::injectTouchMove(1, {600, 300});
    Input::injectTouchMove(0, centre + Vec2{0, 50});
    frame();
    EXPECT_NEAR(stick->horizontal(), 0, 1e-4f);
    EXPECT_NEAR(stick->vertical(), 1, 1e-4f);
    EXPECT_FALSE(bv::UI::isPointerOverUI(1));
    Input::injectTouchUp(1);
    frame();
    EXPECT_NEAR(stick->vertical(), 1, 1e-4f);
}

} // namespace
} // namespace bvtest
