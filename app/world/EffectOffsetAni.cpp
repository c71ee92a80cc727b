/*
 * Takes the offset from the total time instead of adding up steps, so at 10 seconds and speed 0.5
 * it is (0, -5).
 */
#include "app/world/EffectOffsetAni.h"

#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace brimvale {

void EffectOffsetAni::start() {
    render = getComponent<bv::MeshRenderer>();
}

void EffectOffsetAni::update() {
    if (!render)
        return;
    if (auto m = render->material())
        m->mainTextureOffset = {0, -(float(bv::Time::time()) * scrollSpeed)};
}

} // namespace brimvale
