#include "app/world/WaterFlow.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace brimvale {

void WaterFlow::update() {
    auto* renderer = getComponent<bv::MeshRenderer>();
    if (!renderer)
        return;
    auto m = renderer->material();
    if (!m)
        return;
    // wrapped, so the offset keeps its precision however long the world stays open
    float t = float(std::fmod(bv::Time::time(), 1000.0));
    m->mainTextureOffset = {std::fmod(speed.x * t, 1.0f), std::fmod(speed.y * t, 1.0f)};
}

} // namespace brimvale
