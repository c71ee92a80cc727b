/*
 * Turns objects by the horizontal direction to a point; flatLook drops the height difference and
 * reports when no direction is left.
 */
#include "engine/anim/Facing.h"

#include "engine/core/Transform.h"

namespace bv {

namespace {
bool flatLook(const Transform& t, Vec3 point, Quat& out) {
    Vec3 d = point - t.position();
    d.y = 0;
    if (d.sqrLength() < 1e-12f)
        return false;
    out = Quat::lookRotation(d, Vec3::up());
    return true;
}
} // namespace

void faceTowards(Transform& t, Vec3 point) {
    Quat q;
    if (flatLook(t, point, q))
        t.setRotation(q);
}

bool turnTowards(Transform& t, Vec3 point, float maxDegrees) {
    Quat q;
    // With no direction to turn to it counts as done, so a caller waiting for true is not stuck.
    if (!flatLook(t, point, q))
        return true;
    Quat r = rotateTowards(t.rotation(), q, maxDegrees);
    t.setRotation(r);
    return angle(r, q) < 0.01f;
}

} // namespace bv
