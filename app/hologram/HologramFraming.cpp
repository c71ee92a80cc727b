#include "app/hologram/HologramFraming.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"

namespace brimvale {

void HologramFraming::lateUpdate() {
    auto* camera = getComponent<bv::Camera>();
    if (!camera || halfExtent <= 0)
        return;
    // orthographicSize is half the height; a portrait screen is narrower than it is tall
    const float aspect = camera->aspect();
    camera->orthographicSize = aspect > 0 ? halfExtent / std::min(1.0f, aspect) : halfExtent;
}

} // namespace brimvale
