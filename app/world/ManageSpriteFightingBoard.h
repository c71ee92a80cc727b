#pragma once
// Sizes the fight board's picture to the pixel size of the camera that shows the fight, on start.

#include "engine/core/Component.h"

namespace bv {
class Camera;
}

namespace brimvale {

class ManageSpriteFightingBoard : public bv::Component {
public:
    bv::Camera* cam = nullptr;

    void start() override;
};

} // namespace brimvale
