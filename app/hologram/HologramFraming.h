#pragma once
// Keeps the hologram's cross of four planes whole on any screen: the orthographic camera on this
// object shows `halfExtent` world units around the middle in the screen's shorter direction.

#include "engine/core/Component.h"

namespace brimvale {

class HologramFraming : public bv::Component {
public:
    float halfExtent = 10;

    void lateUpdate() override;
};

} // namespace brimvale
