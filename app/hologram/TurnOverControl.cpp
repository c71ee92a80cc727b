/*
 * Stands in for a tilt sensor by writing a made-up acceleration that other readers of the input
 * pick up. The overriding_ flag records that the reading came from here, so update and onDestroy
 * clear it only in that case.
 */
#include "app/hologram/TurnOverControl.h"

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Label.h"

namespace brimvale {

void TurnOverControl::Turn() {
    // A reading of exactly 0 counts as screen-up, so the first press then turns the screen down.
    const bool screenDown = bv::Input::acceleration().z > 0;
    bv::Input::setAcceleration(screenDown ? bv::Vec3{0, 0, -1} : bv::Vec3{0, 0, 1});
    overriding_ = true;
}

void TurnOverControl::update() {
    if (bv::Input::hasAccelerometer()) {
        if (overriding_)
            bv::Input::clearAcceleration();
        overriding_ = false;
        gameObject().setActive(false);
        return;
    }
    if (!key.empty() && bv::Input::getKeyDown(key))
        Turn();
    // Runs after the key check, so the caption already matches a turn made in this frame.
    if (caption) {
        const std::string& text = bv::Input::acceleration().z > 0 ? textDown : textUp;
        if (caption->text != text)
            caption->text = text;
    }
}

void TurnOverControl::onDestroy() {
    if (overriding_)
        bv::Input::clearAcceleration();
}

} // namespace brimvale
