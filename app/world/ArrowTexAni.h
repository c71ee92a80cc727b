#pragma once
// The destination arrow: hidden once the chosen dinosaur stands on it, otherwise shown with its
// texture scrolling along, so the child sees where the dinosaur is heading.

#include "engine/core/Component.h"

namespace bv {
class MeshRenderer;
}

namespace brimvale {

class NaviManager;

class ArrowTexAni : public bv::Component {
public:
    float scrollSpeed = 0.5f;
    bv::MeshRenderer* render = nullptr;
    NaviManager* NaviM = nullptr;

    void start() override;
    void update() override;
};

} // namespace brimvale
