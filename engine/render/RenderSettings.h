#pragma once
// Scene-wide lighting and sky: the ambient light added to every lit surface and the sky material
// drawn by cameras whose clear flags ask for a skybox and that have none of their own.

#include <memory>

#include "engine/core/Math.h"

namespace bv {

class Material;

struct RenderSettings {
    static constexpr Color DefaultAmbientLight{0.45f, 0.45f, 0.45f, 1};
    static inline Color ambientLight = DefaultAmbientLight;
    static inline std::shared_ptr<Material> skybox;

    static void reset() {
        ambientLight = DefaultAmbientLight;
        skybox.reset();
    }
};

} // namespace bv
