/*
 * Looks up the four view cameras by exact name among the direct children of this object. The first
 * child with a matching name decides, so one without a camera component gives null.
 */
#include "app/hologram/HologramCamSetting.h"

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace brimvale {

void HologramCamSetting::start() {
    auto cameraOf = [this](std::string_view name) -> bv::Camera* {
        for (bv::Transform* child : transform().children())
            if (child->gameObject().name() == name)
                return child->gameObject().getComponent<bv::Camera>();
        return nullptr;
    };
    front = cameraOf("Camera - Front");
    back = cameraOf("Camera - Back");
    left = cameraOf("Camera - Left");
    right = cameraOf("Camera - Right");
}

} // namespace brimvale
