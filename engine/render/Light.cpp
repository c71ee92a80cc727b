/*
 * Finds the main light by scanning the instance list on each call; nothing is cached, so enabling
 * or disabling a light counts at the next call.
 */
#include "engine/render/Light.h"

#include <algorithm>

namespace bv {
Light* Light::mainDirectional() {
    for (Light* l : InstanceList<Light>::all())
        if (l->type == LightType::Directional && l->isActiveAndEnabled())
            return l;
    return nullptr;
}

} // namespace bv
