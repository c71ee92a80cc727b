/*
 * The offset follows from the total time, so at 10 seconds and speed 0.5 it is (5, 0).
 */
#include "app/world/WaterTexAni.h"

#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace brimvale {

void WaterTexAni::start() {
    rend = getComponent<bv::MeshRenderer>();
}

void WaterTexAni::update() {
    if (!rend)
        return;
    if (auto m = rend->material())
        m->mainTextureOffset = {float(bv::Time::time()) * scrollSpeed, 0};
}

} // namespace brimvale
