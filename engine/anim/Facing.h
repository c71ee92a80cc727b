#pragma once
// Turning objects toward points, keeping them upright.

#include "engine/core/Math.h"

namespace bv {

class Transform;

// Turns t about the world vertical so that its forward points at `point` seen from above.
// Nothing happens when the point is straight above or below.
void faceTowards(Transform& t, Vec3 point);

// The same, turning at most maxDegrees; returns true once it faces the point.
bool turnTowards(Transform& t, Vec3 point, float maxDegrees);

} // namespace bv
