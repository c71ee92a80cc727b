/*
 * Applies one physics step of pull and turning to a body; the turn is scaled by the fixed time
 * step, so Attract belongs in a fixed update.
 */
#include "app/stage/Planet.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"

namespace brimvale {

void Planet::Attract(bv::Transform& body) {
    bv::Vec3 u = (body.position() - transform().position()).normalized();
    if (u.sqrLength() == 0)
        return; // at the centre there is no up
    if (auto* rb = body.gameObject().getComponent<bv::Rigidbody>())
        rb->addForce(u * gravity, bv::ForceMode::Force);
    bv::Quat current = body.rotation();
    bv::Quat target = bv::Quat::fromToRotation(body.up(), u) * current;
    // A step of 0.02 s gives t = 1, a full turn at once; 0.01 s gives half.
    float t = std::min(1.0f, 50.0f * bv::Time::fixedDeltaTime());
    body.setRotation(bv::slerp(current, target, t));
}

} // namespace brimvale
