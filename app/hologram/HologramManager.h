#pragma once
// The hologram viewer's controller: shows the current dinosaur (PublicValue::DinoNumber), runs
// its animation through a 15-second cycle of "State" (0 to 1.5), turns its parent on a
// turntable in the physics step (or holds it facing front while `isTopView` is odd), and places
// the view cameras and the planes from the two sliders.
//
// A DinoNumber with no entry in `dinoObj` shows no dinosaur, animates and turns nothing.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
class Camera;
class Slider;
} // namespace bv

namespace brimvale {

class HologramPlaneSetting;

class HologramManager : public bv::Component {
public:
    std::vector<bv::Camera*> cameras;     // front, back, left, right
    std::vector<bv::GameObject*> planes;  // front, back, left, right
    bv::Slider* sliderZoom = nullptr;     // camera distance
    bv::Slider* sliderPosition = nullptr; // plane distance
    std::vector<bv::GameObject*> dinoObj; // by dino index; each one's parent is its turntable
    HologramPlaneSetting* planeSet = nullptr;
    float deltaTime = 0;   // seconds into the animation cycle, 0 to 15
    int32_t isTopView = 0; // view changes so far: odd still front view, even turntable

    // seconds of one animation cycle, and turntable speed in degrees per second
    static constexpr float CycleSeconds = 15;
    static constexpr float TurnDegreesPerSecond = 50;

    void start() override;
    void update() override;
    void fixedUpdate() override;

    void SetZoom();
    void ChangeStateHologram();
    void SetDinoOnOff(int32_t flag);
    void GoWorld();
    void PlayEventAnimations(float value);

    // dinoObj[DinoNumber], or null when DinoNumber has no entry
    bv::GameObject* currentDino() const;
};

} // namespace brimvale
