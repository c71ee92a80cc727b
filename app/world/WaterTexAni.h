#pragma once
// Scrolls the main texture of its renderer's material sideways: offset (time x scrollSpeed, 0).

#include "engine/core/Component.h"

namespace bv {
class MeshRenderer;
}

namespace brimvale {

class WaterTexAni : public bv::Component {
public:
    float scrollSpeed = 0.5f;
    bv::MeshRenderer* rend = nullptr; // found on start

    void start() override;
    void update() override;
};

} // namespace brimvale
