#pragma once
// Lets a flying meat-eater (Pteranodon, Microraptor) come down to the meat during its meal and
// rise again afterwards, by changing the height its navigation agent keeps above the ground.
// Acts only while the current dinosaur is one of the two flyers.

#include "engine/core/Component.h"

namespace brimvale {

class NaviManager;
class WorldCamera;

class NaviDinoOffset : public bv::Component {
public:
    NaviManager* _agent = nullptr;
    bv::GameObject* food_meat = nullptr;
    WorldCamera* worldCam = nullptr;

    void start() override;
    void update() override;
};

} // namespace brimvale
