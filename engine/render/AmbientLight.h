#pragma once
// A scene's own ambient light: while this component is enabled, RenderSettings::ambientLight is
// `color`; when it is disabled (its scene closes) the previous value comes back.
//
//   {"type": "AmbientLight", "color": [0.8, 0.8, 0.8, 1]}

#include "engine/core/Component.h"

namespace bv {

class AmbientLight : public Component {
public:
    Color color{0.45f, 0.45f, 0.45f, 1};

    void onEnable() override;
    void onDisable() override;

private:
    Color previous_{0.45f, 0.45f, 0.45f, 1};
};

} // namespace bv
