/*
 * Copies the camera's position each frame unless isDetail, set from the parity of isFlag, pauses
 * it.
 */
#include "app/world/FollowTrasform_camera.h"

namespace brimvale {

void FollowTrasform_camera::update() {
    if (!isDetail && cam)
        transform().setPosition(cam->transform().position());
}

void FollowTrasform_camera::SetCamDummyMove() {
    isDetail = isFlag % 2 == 0;
    ++isFlag;
}

} // namespace brimvale
