/*
 * Handles arrival in the world and the ways out of it. start caches the tweens that the back
 * animation uses and, after an arrival from AR, shows notices and turns a book. BackButton
 * reverses the camera tween and plays the side buttons forward with a delay; EndBackTween then
 * restores the delays and shows the buttons.
 */
#include "app/world/ButtonsManagerInWorld.h"

#include "app/frame/PublicValue.h"
#include "engine/book/Book.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/PositionTween.h"

namespace brimvale {
namespace {

bv::PositionTween* tweenOf(bv::GameObject* obj) {
    return obj ? obj->getComponent<bv::PositionTween>() : nullptr;
}

void openLoading(int sceneNumber) {
    // The number is set before the load so that the loading scene finds its target.
    PublicValue::SetSceneNumber(sceneNumber);
    bv::Engine::current().scenes().loadScene("04_Loading");
}

} // namespace

void ButtonsManagerInWorld::start() {
    _camera = tweenOf(cameraTween);
    btnL = tweenOf(buttonL);
    btnR = tweenOf(buttonR);
    if (!PublicValue::bFromARToWorld)
        return;
    if (alart2)
        alart2->setActive(true);
    // For example, 3 opens the plant book at page 4, and 12 opens the meat book at page 3.
    const int k = PublicValue::DinoNumber;
    if (k >= 1 && k <= 9) {
        if (alart1)
            alart1->setActive(true);
        if (gBook)
            gBook->turnToPage(plantBookPage(k));
    } else if (k >= 11 && k <= 19) {
        if (alart3)
            alart3->setActive(true);
        if (mBook)
            mBook->turnToPage(meatBookPage(k));
    }
    // The flag is used up here, so a later visit from elsewhere shows no notices.
    PublicValue::bFromARToWorld = false;
}

void ButtonsManagerInWorld::BackButton() {
    ReserveCamTween();
    ForwardButtonsTween();
}

void ButtonsManagerInWorld::ReserveCamTween() {
    if (!_camera)
        return;
    _camera->delay = 0;
    _camera->playReverse();
}

void ButtonsManagerInWorld::ForwardButtonsTween() {
    for (bv::PositionTween* t : {btnL, btnR})
        if (t)
            t->delay = 1;
    // Only the left tween carries the callback, so one pass ends once. The method is named by
    // string and must be renamed in both places; the callback is attached before either tween
    // starts.
    if (btnL)
        btnL->addOnFinished({&gameObject(), "EndBackTween", {}, "ButtonsManagerInWorld"});
    for (bv::PositionTween* t : {btnL, btnR})
        if (t)
            t->playForward();
}

void ButtonsManagerInWorld::EndBackTween() {
    if (_camera)
        _camera->delay = 1;
    for (bv::PositionTween* t : {btnL, btnR})
        if (t)
            t->delay = 0;
    if (buttonL)
        buttonL->setActive(true);
    if (buttonR)
        buttonR->setActive(true);
}

void ButtonsManagerInWorld::GoBackButton() {
    openLoading(0);
}

void ButtonsManagerInWorld::GoARScene() {
    openLoading(1);
}

void ButtonsManagerInWorld::GoHologram() {
    openLoading(5);
}

} // namespace brimvale
