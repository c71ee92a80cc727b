#pragma once
// Keeps `camDummy` on the overview camera, so that leaving a close-up flies back to where the
// child was looking; SetCamDummyMove toggles the following off (odd calls) and on (even calls).

#include <cstdint>

#include "engine/core/Component.h"

namespace brimvale {

class FollowTrasform_camera : public bv::Component {
public:
    bv::GameObject* cam = nullptr;
    bool isDetail = false;
    int32_t isFlag = 0;

    void start() override { isDetail = false; }
    void update() override;
    void SetCamDummyMove();
};

} // namespace brimvale
