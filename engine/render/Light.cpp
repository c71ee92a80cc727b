#include "engine/render/Light.h"

#include <algorithm>

namespace bv {
namespace {
std::vector<Light*>& lights() {
    static std::vector<Light*> list;
    return list;
}
} // namespace

Light::Light() {
    lights().push_back(this);
}
Light::~Light() {
    std::erase(lights(), this);
}
const std::vector<Light*>& Light::all() {
    return lights();
}

Light* Light::mainDirectional() {
    for (Light* l : lights())
        if (l->type == LightType::Directional && l->isActiveAndEnabled())
            return l;
    return nullptr;
}

} // namespace bv
