#pragma once
// The world's camera on "Main Camera". Overview: one finger pans the pivot `dummy` over the park
// and two fingers pinch the distance; the camera keeps its viewing direction and stays
// `distance` behind the pivot. Close-up (SetDetail): a tween flies the camera to the chosen
// dinosaur, which it then circles by itself until the child touches the screen; from then the
// fingers turn it and pinch or the wheel zoom it. Taps on the 3D scene choose a dinosaur or give
// the chosen one its destination, food or opponent (by the hit object's name).
//
// Lifecycle: start sets up the arrival effect (and loads the narration clips when
// `preloadNarration`, else each close-up loads its own); update handles
// taps (overview only); lateUpdate places the camera after every dinosaur has moved. While
// `popupOn` or the guided help is on, the child's gestures and taps are ignored.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
class AudioClip;
class PositionTween;
} // namespace bv

namespace brimvale {

class NaviManager;

class WorldCamera : public bv::Component {
public:
    bv::GameObject* dummy = nullptr;
    bv::GameObject* _naviManager = nullptr;
    NaviManager* _agent = nullptr;
    bool isSelected = false;
    bool popupOn = false;
    bv::GameObject* buttonsTween = nullptr;
    bv::GameObject* dinoName = nullptr;
    bv::GameObject* bookButton = nullptr;
    bv::GameObject* goBackButton = nullptr;
    bv::PositionTween* btnTween = nullptr;
    bv::PositionTween* dinosname = nullptr;
    bv::PositionTween* bookbutton = nullptr;
    bv::PositionTween* gobackbutton = nullptr;
    bv::GameObject* foodDummy1 = nullptr;
    bv::GameObject* foodDummy2 = nullptr;
    bv::GameObject* followTransform1 = nullptr;
    bv::GameObject* followTransform2 = nullptr;
    bool isDetail = false;
    bv::GameObject* camDummy = nullptr;
    bv::GameObject* ARdinoEffect = nullptr;
    std::vector<std::shared_ptr<bv::AudioClip>> dinoSounds =
        std::vector<std::shared_ptr<bv::AudioClip>>(20);
    // All twenty narration clips read on start (each some 4.5 MB once decoded); when off, as
    // by default, a dinosaur's clip is read when its close-up is about to play it and the one
    // read before is let go.
    bool preloadNarration = false;
    bool isStartToEat = false;
    bv::PositionTween* tweenExplain = nullptr;
    float x2 = 0;
    float y2 = 0;
    float distance2 = 0;
    bv::Vec3 position2{};
    bv::Quat rotation2{};

    void start() override;
    void update() override;
    void lateUpdate() override;

    float ClampMoveX(float value, float min, float max) const;
    float ClampMoveZ(float value, float min, float max) const;
    static float ClampAngle(float angle, float min, float max);
    static float ClampAngleX(float angle, float min, float max);

    void SelectDinos(bv::GameObject* object, int32_t dinoIndex);
    void SetBoolPopUp();
    void SetDetail();
    void EndMoveTweenCamera();
    void EndMoveTweenCameraBack();
    void SetIsStartToEat(bool value) { isStartToEat = value; }
    void GameLoad();

    // read-only views of the tuning and internal state, for the interface and tests
    float overviewDistance() const { return distance; }
    bv::Vec2 pivot() const { return {x, z}; }
    bool isEndTweenOn() const { return isEndTween; }
    bool isTouchedAtDetail() const { return isToutchScreenAtDetail; }

    // "grass ani- 1".."grass ani- 10" give 0..9, "meat-1".."meat-10" give 10..19; -1 otherwise
    static int32_t dinoIndexOfName(std::string_view name);

private:
    void handleTaps();
    void tapObject(bv::GameObject& hit, bv::Vec3 point);
    void placeOverview();
    void placeCloseUp();
    std::shared_ptr<bv::AudioClip> narrationClip(int32_t dinoIndex);
    static float pinchChange();

    float XmoveSpeed = 5;
    float YmoveSpeed = 5;
    float distance = 10;
    float minDistance = 5;
    float maxDistance = 15;
    float minDummyXLimit = -20;
    float maxDummyXLimit = 20;
    float minDummyZLimit = -15;
    float maxDummyZLimit = 10;
    float x = 0;
    float z = 0;
    int32_t countFlag = 0;
    int32_t detailFlag = 0;
    bool isEndTween = false;
    bool isToutchScreenAtDetail = false;
};

} // namespace brimvale
