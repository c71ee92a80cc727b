#pragma once
// Steers the player's dinosaur, a child of its carrier, from the joystick "Fixed Joystick" (and
// the arrow keys or WASD when the stick is at rest): each frame the carrier moves along
// (-H, 0, -V) of its own frame at the stick's deflection in units per second, the dinosaur faces
// that way at once, and "State" is 1 while moving, 0 otherwise. Once `stop` is set it stays idle.
// A missing joystick reads as a stick at rest; a missing animator only skips "State".

#include "engine/core/Component.h"

namespace bv {
class Animator;
class FixedJoystick;
} // namespace bv

namespace brimvale {

class MoveCharacterToRotation : public bv::Component {
public:
    bv::Animator* DinoAni = nullptr;
    bv::GameObject* blackOutObject = nullptr;
    bool stop = false;
    bool keyboard = true; // the arrow keys and WASD steer too (desktops)

    void start() override;
    void update() override;

    void BlackOutEvent();
    bv::Routine OutEvent();

    bool blackedOut() const { return blackout; }
    // this frame's axes, joystick first, then the keys
    bv::Vec2 axes() const;

private:
    [[maybe_unused]] float angle = 0;
    bool blackout = false;
    bv::FixedJoystick* joystick = nullptr;
};

// Found on no object; kept for scenes that name it.
class MoveCharacterToJoysDirection : public bv::Component {};

} // namespace brimvale
