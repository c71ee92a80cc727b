#pragma once
// The four planes of the hologram picture, the children "Plane - front", "Plane - back",
// "Plane - left" and "Plane - right" of this object, found on start and placed `planeOffset`
// from the middle. ChangeState turns every plane half a turn about its vertical axis (tweened),
// which turns each view upside down in its place of the cross.
//
// A missing child leaves a null entry (after one log line); the other planes still work.

#include <vector>

#include "engine/core/Component.h"

namespace brimvale {

class HologramPlaneSetting : public bv::Component {
public:
    float planeOffset = 5;               // distance of each plane from the middle at start
    std::vector<bv::GameObject*> planes; // front, back, left, right; filled on start

    void start() override;
    void SetPositionPlane(float offset);
    void SetSizePlane(float x, float y);
    void ChangeState();
};

} // namespace brimvale
