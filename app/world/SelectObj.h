#pragma once
// The ring under the chosen dinosaur: it pulses (an endless ping-pong scale tween to scaleValue
// over timeSpeed seconds) and is drawn only while the world camera has a dinosaur selected.

#include "engine/core/Component.h"

namespace bv {
class MeshRenderer;
}

namespace brimvale {

class WorldCamera;

class SelectObj : public bv::Component {
public:
    float scaleValue = 1.2f;
    float timeSpeed = 0.6f;
    WorldCamera* icam = nullptr;
    bv::MeshRenderer* render = nullptr;

    void start() override;
    void update() override;
};

} // namespace brimvale
