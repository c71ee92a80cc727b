/*
 * Finds the four planes at start and then moves, scales or turns them as a group. The order front,
 * back, left, right is shared by the name table, the planes vector and the offset table, so a
 * change to one must be made in all three.
 */
#include "app/hologram/HologramPlaneSetting.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/Tweens.h"

namespace brimvale {

void HologramPlaneSetting::start() {
    static const char* const names[] = {"Plane - front", "Plane - back", "Plane - left",
                                        "Plane - right"};
    // Sized before the search so that a plane that is not found keeps its slot and the later
    // indices do not shift.
    planes.assign(4, nullptr);
    for (size_t i = 0; i < 4; ++i) {
        for (bv::Transform* child : transform().children())
            if (child->gameObject().name() == names[i]) {
                planes[i] = &child->gameObject();
                break;
            }
        if (!planes[i])
            bv::Log::info(std::string("The hologram has no plane \"") + names[i] + "\"");
    }
    SetPositionPlane(planeOffset);
}

void HologramPlaneSetting::SetPositionPlane(float offset) {
    // With an offset of 5 the front plane sits at z -5, the back at z 5, the left at x -5 and the
    // right at x 5.
    const bv::Vec3 at[4] = {{0, 0, -offset}, {0, 0, offset}, {-offset, 0, 0}, {offset, 0, 0}};
    for (size_t i = 0; i < planes.size() && i < 4; ++i)
        if (planes[i])
            planes[i]->transform().setLocalPosition(at[i]);
}

void HologramPlaneSetting::SetSizePlane(float x, float y) {
    // A size of 500 means scale 1. The second size goes to local z, because the planes extend
    // along x and z.
    for (bv::GameObject* plane : planes)
        if (plane)
            plane->transform().setLocalScale({x / 500, 1, y / 500});
}

void HologramPlaneSetting::ChangeState() {
    for (bv::GameObject* plane : planes)
        if (plane)
            bv::Tweens::rotateBy(*plane, {0, 180, 0});
}

} // namespace brimvale
