#pragma once
// Scene-wide lighting and sky: the ambient light added to every lit surface and the sky material
// drawn by cameras whose clear flags ask for a skybox and that have none of their own.

#include <memory>

#include "engine/core/Math.h"

namespace bv {

class Material;

struct RenderSettings {
    static inline Color ambientLight{0.45f, 0.45f, 0.45f, 1};
    static inline std::shared_ptr<Material> skybox;

    static void reset() {
        ambientLight = {0.45f, 0.45f, 0.45f, 1};
        skybox.reset();
    }
};

} // namespace bv
