/*
 * Splits the movement between two objects: the dinosaur's own transform only turns, while its
 * parent, the carrier, travels. The blackout runs in a routine of its own and leaves the steering
 * alone.
 */
#include "app/stage/MoveCharacterToRotation.h"

#include "engine/anim/Animator.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/FixedJoystick.h"

namespace brimvale {

void MoveCharacterToRotation::start() {
    DinoAni = getComponent<bv::Animator>();
    if (bv::GameObject* stick = bv::GameObject::find("Fixed Joystick"))
        joystick = stick->getComponent<bv::FixedJoystick>();
}

bv::Vec2 MoveCharacterToRotation::axes() const {
    bv::Vec2 a{0, 0};
    if (joystick && joystick->isActiveAndEnabled())
        a = joystick->direction();
    // Keys count only when the stick reads exactly zero, so the two never add up. Opposite keys
    // cancel out, and two keys at right angles give (1, 1), which moves faster than one key.
    if (keyboard && a.x == 0 && a.y == 0) {
        using bv::Input;
        if (Input::getKey("Right") || Input::getKey("D"))
            a.x += 1;
        if (Input::getKey("Left") || Input::getKey("A"))
            a.x -= 1;
        if (Input::getKey("Up") || Input::getKey("W"))
            a.y += 1;
        if (Input::getKey("Down") || Input::getKey("S"))
            a.y -= 1;
    }
    return a;
}

void MoveCharacterToRotation::update() {
    float walk = 0;
    if (!stop) {
        bv::Vec2 a = axes();
        // Both axes are negated: stick up, (0, 1), becomes (0, 0, -1) in the carrier's frame.
        bv::Vec3 d{-a.x, 0, -a.y};
        if (d.sqrLength() > 0) {
            transform().setLocalRotation(bv::Quat::lookRotation(d, bv::Vec3::up()));
            if (bv::Transform* carrier = transform().parent())
                carrier->translate(d * bv::Time::deltaTime(), bv::Space::Self);
            walk = 1;
        }
    }
    // Written while stopped too, so a dinosaur halted in mid-walk goes back to 0.
    if (DinoAni)
        DinoAni->setFloat("State", walk);
}

void MoveCharacterToRotation::BlackOutEvent() {
    startRoutine(OutEvent());
}

bv::Routine MoveCharacterToRotation::OutEvent() {
    blackout = true;
    if (blackOutObject)
        blackOutObject->setActive(true);
    co_await bv::WaitSeconds{2};
    blackout = false;
    if (blackOutObject)
        blackOutObject->setActive(false);
}

} // namespace brimvale
