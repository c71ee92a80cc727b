#pragma once
// The four view cameras of the hologram, the children "Camera - Front", "Camera - Back",
// "Camera - Left" and "Camera - Right" of this object, found on start. A missing one stays null.

#include "engine/core/Component.h"

namespace bv {
class Camera;
}

namespace brimvale {

class HologramCamSetting : public bv::Component {
public:
    bv::Camera* front = nullptr;
    bv::Camera* back = nullptr;
    bv::Camera* left = nullptr;
    bv::Camera* right = nullptr;

    void start() override;
};

} // namespace brimvale
