#pragma once
// A directional light: it shines along its transform's +Z with `color` times `intensity`.
// Lit shaders use the first enabled directional light; without one, only the ambient light.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/InstanceList.h"

namespace bv {

enum class LightType { Directional };

class Light : public Component {
public:
    LightType type = LightType::Directional;
    Color color = Color::white();
    float intensity = 1;
    int cullingMask = -1; // layers it lights

    static Light* mainDirectional();
    static const std::vector<Light*>& all() { return InstanceList<Light>::all(); }

private:
    InstanceList<Light>::Entry listed_{this}; // in all() for its whole life
};

} // namespace bv
