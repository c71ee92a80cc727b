/*
 * Drives the hologram scene from three sides: update advances the animation clock, fixedUpdate
 * turns the current dinosaur's parent, and the bound operations answer the sliders and buttons.
 * Both loops look the dinosaur up again through currentDino, so a changed DinoNumber takes effect
 * at once, though showing and hiding it is left to start and SetDinoOnOff.
 */
#include "app/hologram/HologramManager.h"

#include <algorithm>

#include "app/frame/PublicValue.h"
#include "app/hologram/HologramPlaneSetting.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Slider.h"

namespace brimvale {

bv::GameObject* HologramManager::currentDino() const {
    int32_t n = PublicValue::DinoNumber;
    if (n < 0 || static_cast<size_t>(n) >= dinoObj.size())
        return nullptr;
    return dinoObj[static_cast<size_t>(n)];
}

void HologramManager::start() {
    // Only switches the current dinosaur on; the others keep the state the scene gave them.
    if (bv::GameObject* dino = currentDino())
        dino->setActive(true);
    deltaTime = 0;
}

void HologramManager::update() {
    // held at 15 for the frame that reaches it, so "State" never passes 1.5
    if (deltaTime < CycleSeconds)
        deltaTime = std::min(deltaTime + bv::Time::deltaTime(), CycleSeconds);
    else
        deltaTime = 0;
    // The factor maps seconds to "State": 7.5 seconds gives 0.75 and the full 15 gives 1.5.
    if (bv::GameObject* dino = currentDino())
        if (auto* animator = dino->getComponent<bv::Animator>())
            animator->setFloat("State", deltaTime * 0.1f);
}

void HologramManager::fixedUpdate() {
    bv::GameObject* dino = currentDino();
    if (!dino || !dino->transform().parent())
        return;
    bv::Transform& turntable = *dino->transform().parent();
    // An odd count resets the rotation on each physics step, so the turntable later resumes from
    // the front. At 50 degrees per second a step of 0.02 seconds turns it by 1 degree.
    if (isTopView % 2 != 0)
        turntable.setLocalRotation(bv::Quat{});
    else
        turntable.rotate(bv::Vec3::up(), bv::Time::fixedDeltaTime() * TurnDegreesPerSecond);
}

void HologramManager::SetZoom() {
    // An unset slider counts as 0, which puts the cameras 1.5 and the planes 5 units from the
    // middle.
    const float v = sliderZoom ? sliderZoom->value : 0;
    const float p = sliderPosition ? sliderPosition->value : 0;
    const bv::Vec3 cameraAt[4] = {
        {0, 0, v - 1.5f}, {0, 0, 1.5f - v}, {v - 1.5f, 0, 0}, {1.5f - v, 0, 0}};
    const bv::Vec3 planeAt[4] = {{0, 0, -5 - p}, {0, 0, p + 5}, {-5 - p, 0, 0}, {p + 5, 0, 0}};
    for (size_t i = 0; i < 4; ++i) {
        // Either list may be short or hold nulls; the remaining entries are still placed.
        if (i < cameras.size() && cameras[i])
            cameras[i]->transform().setLocalPosition(cameraAt[i]);
        if (i < planes.size() && planes[i])
            planes[i]->transform().setLocalPosition(planeAt[i]);
    }
}

void HologramManager::ChangeStateHologram() {
    if (planeSet)
        planeSet->ChangeState();
    // Counted even without a plane set, so the turntable still switches between turning and held.
    ++isTopView;
}

void HologramManager::SetDinoOnOff(int32_t flag) {
    // A flag that matches no index, such as -1, hides all the dinosaurs.
    for (size_t i = 0; i < dinoObj.size(); ++i)
        if (dinoObj[i])
            dinoObj[i]->setActive(static_cast<int32_t>(i) == flag);
}

void HologramManager::GoWorld() {
    PublicValue::SetSceneNumber(2);
    bv::Engine::current().scenes().loadScene("04_Loading");
}

void HologramManager::PlayEventAnimations(float) {}

} // namespace brimvale
