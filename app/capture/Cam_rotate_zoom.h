#pragma once
// A touch orbit camera around `target`: one moving finger turns it (yaw and pitch), two fingers
// change its distance (spreading them moves away). The camera is placed every frame, touched or
// not. Yaw, pitch and the yaw limits are forced to their starting values on start.

#include <cstdint>

#include "engine/core/Component.h"

namespace brimvale {

class Cam_rotate_zoom : public bv::Component {
public:
    bv::GameObject* target = nullptr;
    float distance = 15;
    float minDistance = 1;
    float maxDistance = 60;
    float xSpeed = 45;
    float ySpeed = 25;
    int32_t yMinLimit = -5;
    int32_t yMaxLimit = 40;
    int32_t xMinLimit = -360;
    int32_t xMaxLimit = 360;
    float x = 20;
    float y = 20;

    void start() override;
    void update() override;

    static float ClampAngle(float angle, float min, float max);
    static float ClampAngleX(float angle, float min, float max);

private:
    void place();
};

} // namespace brimvale
