/*
 * Turns touch movement into a yaw, a pitch and a distance, then puts the transform on an orbit
 * around the target from those three values.
 */
#include "app/capture/Cam_rotate_zoom.h"

#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"

namespace brimvale {

void Cam_rotate_zoom::start() {
    if (auto* body = getComponent<bv::Rigidbody>())
        body->setFreezeRotation(true);
    x = 20;
    y = 20;
    xMinLimit = -360;
    xMaxLimit = 360;
}

void Cam_rotate_zoom::update() {
    int count = bv::Input::touchCount();
    if (count == 2) {
        bv::Touch t0 = bv::Input::getTouch(0), t1 = bv::Input::getTouch(1);
        float now = (t1.position - t0.position).length();
        // The earlier spacing is rebuilt from each finger's own delta, so no state has to be kept
        // between frames.
        float before =
            ((t1.position - t1.deltaPosition) - (t0.position - t0.deltaPosition)).length();
        // Half of the change in spacing is added: fingers going from 100 to 120 apart move a
        // distance of 15 to 25.
        distance = bv::clamp(distance + (now - before) * 0.5f, minDistance, maxDistance);
    } else if (count == 1) {
        bv::Touch t = bv::Input::getTouch(0);
        if (t.phase == bv::TouchPhase::Moved) {
            x += t.deltaPosition.x * xSpeed * 0.01f;
            y -= t.deltaPosition.y * ySpeed * 0.01f;
        }
    }
    y = ClampAngle(y, float(yMinLimit), float(yMaxLimit));
    x = ClampAngleX(x, float(xMinLimit), float(xMaxLimit));
    place();
}

void Cam_rotate_zoom::place() {
    bv::Quat rotation = bv::Quat::euler(y, x, 0);
    bv::Vec3 center = target ? target->transform().position() : bv::Vec3{};
    transform().setPositionAndRotation(center + rotation * bv::Vec3{0, 0, -distance}, rotation);
}

// Wraps by one turn at most before clamping: with limits of -360 and 360, 370 becomes 10 instead
// of sticking at 360, while 800 becomes 440 and ends at 360.
float Cam_rotate_zoom::ClampAngle(float angle, float min, float max) {
    if (angle < -360)
        angle += 360;
    if (angle > 360)
        angle -= 360;
    return bv::clamp(angle, min, max);
}

float Cam_rotate_zoom::ClampAngleX(float angle, float min, float max) {
    return ClampAngle(angle, min, max); // the same wrap and clamp, kept under both names
}

} // namespace brimvale
