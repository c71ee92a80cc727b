#pragma once
// Scrolls the main texture of its renderer's material downward: offset (0, -(time x scrollSpeed)).

#include "engine/core/Component.h"

namespace bv {
class MeshRenderer;
}

namespace brimvale {

class EffectOffsetAni : public bv::Component {
public:
    float scrollSpeed = 0.5f;
    bv::MeshRenderer* render = nullptr; // found on start

    void start() override;
    void update() override;
};

} // namespace brimvale
