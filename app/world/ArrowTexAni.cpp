#include "app/world/ArrowTexAni.h"

#include "app/world/NaviManager.h"
#include "app/world/WorldDistance.h"
#include "engine/core/Time.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace brimvale {

void ArrowTexAni::start() {
    render = getComponentInChildren<bv::MeshRenderer>(true);
}

void ArrowTexAni::update() {
    if (!NaviM || !NaviM->agentObj || !render)
        return;
    // it also hides while a fight is staged on it, where it would stand between the fighters
    if (groundDistance(NaviM->agentObj->transform().position(), transform().position()) < 0.05f ||
        NaviM->fightStaged()) {
        render->setEnabled(false);
        return;
    }
    render->setEnabled(true);
    if (auto m = render->material())
        m->mainTextureOffset = {float(-bv::Time::time()) * scrollSpeed, 0};
}

} // namespace brimvale
