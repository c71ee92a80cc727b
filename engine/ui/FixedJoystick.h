#pragma once
// An on-screen stick that stays where the scene puts it (the object "Fixed Joystick"): a press on
// its ring, then dragging, moves the handle with the finger, clamped to the ring; horizontal()
// and vertical() give the handle's offset from the centre in units of the ring's radius, each in
// -1..1 (1 right and up). Releasing puts the handle back in the centre and the axes back to 0.
// Offsets below deadZone read as 0.

#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"

namespace bv {

class UIRect;

class FixedJoystick : public Component, public PointerHandler {
public:
    UIRect* handle = nullptr; // null: the first child with a UIRect
    float handleRange = 1;    // how far the handle travels, in ring radii
    float deadZone = 0;

    float horizontal() const { return input_.x; }
    float vertical() const { return input_.y; }
    Vec2 direction() const { return input_; }

    void onPointerDown(const PointerEvent& e) override;
    void onPointerDrag(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onDisable() override;

private:
    UIRect* handleRect();
    void follow(Vec2 screen);
    void release();

    Vec2 input_{0, 0};
    int pointer_ = -1; // the finger steering, -1 none
};

} // namespace bv
