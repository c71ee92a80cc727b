/*
 * Turns taps into choices and orders for NaviManager, and places the camera each frame in one of
 * two ways: dragged over the scene, or circling the chosen dinosaur. isDetail picks the way and
 * stays true during both flights, so that the overview code does not overwrite the tween's
 * positions. SetDetail starts a flight; the tween's completion callback finishes the change,
 * either starting the circling and narration or handing the camera back to the overview. Taps act
 * only outside the close-up.
 */
#include "app/world/WorldCamera.h"

#include <charconv>

#include "app/frame/PublicDataLoad.h"
#include "app/frame/PublicValue.h"
#include "app/menu/HelpManager.h"
#include "app/world/FollowTransform_grass.h"
#include "app/world/FollowTransform_meat.h"
#include "app/world/NaviManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/CameraRaycast.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/PositionTween.h"
#include "engine/ui/UI.h"

namespace brimvale {
namespace {

constexpr float PivotHeight = 7.584616f;
// Both are added to the dinosaur's position: the point looked at lies 0.35 above it, and the
// flight ends 1 to the side and 0.7 up.
const bv::Vec3 CloseUpPivot{0, 0.35f, 0};
const bv::Vec3 CloseUpCamera{1, 0.7f, 0};
constexpr float FlyTime = 2;

struct NarrationFolder {
    const char* folder;
    const char* suffix;
};
// Indexed by MultiNarration - 1, so the order must match the narration numbers. Narration 2 for
// dinosaur index 0 loads DetailSounds/2En/1_En.
constexpr NarrationFolder NarrationFolders[10] = {
    {"DetailSounds/1Kr/", "_Kr"},  {"DetailSounds/2En/", "_En"}, {"DetailSounds/3Cn/", "_Cn"},
    {"DetailSounds/4Jp/", "_Jp"},  {"DetailSounds/5In/", "_In"}, {"DetailSounds/6Ta/", "_Ta"},
    {"DetailSounds/7De/", "_De"},  {"DetailSounds/8Rs/", "_Rs"}, {"DetailSounds/9Sp/", "_Sp"},
    {"DetailSounds/10Ar/", "_Ar"},
};

bv::PositionTween* tweenOn(bv::GameObject* obj) {
    return obj ? obj->getComponent<bv::PositionTween>() : nullptr;
}

// An object without a source, or with an inactive one, stays silent.
void playSoundOf(bv::GameObject& obj) {
    if (auto* source = obj.getComponent<bv::AudioSource>(); source && source->isActiveAndEnabled())
        source->play();
}

// Accepts exactly 1 to 10 after the prefix, without a leading zero or trailing characters: "10"
// gives 10, while "01", "11" and "3a" give -1.
int32_t numberAfter(std::string_view name, std::string_view prefix) {
    if (name.substr(0, prefix.size()) != prefix)
        return -1;
    std::string_view digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 2 || digits[0] == '0')
        return -1;
    int32_t n = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || n < 1 || n > 10)
        return -1;
    return n;
}

} // namespace

// Plant-eaters take indexes 0 to 9 and meat-eaters 10 to 19: "grass ani- 3" gives 2, "meat-1"
// gives 10, and other names give -1.
int32_t WorldCamera::dinoIndexOfName(std::string_view name) {
    if (int32_t n = numberAfter(name, "grass ani- "); n > 0)
        return n - 1;
    if (int32_t n = numberAfter(name, "meat-"); n > 0)
        return n + 9;
    return -1;
}

void WorldCamera::start() {
    _agent = _naviManager ? _naviManager->getComponent<NaviManager>() : nullptr;
    btnTween = tweenOn(buttonsTween);
    dinosname = tweenOn(dinoName);
    bookbutton = tweenOn(bookButton);
    gobackbutton = tweenOn(goBackButton);
    isSelected = false;
    popupOn = false;
    isDetail = false;
    isStartToEat = false;

    // Must come before the preloading, since narrationClip returns null for an index beyond this
    // list.
    dinoSounds.assign(DinoSpeciesCount, nullptr);
    if (preloadNarration)
        for (int32_t k = 0; k < DinoSpeciesCount; ++k)
            narrationClip(k);

    if (ARdinoEffect) {
        int32_t k = PublicDataLoad::dinoNum;
        bv::GameObject* dino = _agent && k >= 0 && k < int32_t(_agent->Dinos.size())
                                   ? _agent->Dinos[size_t(k)]
                                   : nullptr;
        // The effect is moved onto the dinosaur first and then made its child, so that it travels
        // along.
        if (PublicDataLoad::dinoSelectCheck && dino) {
            ARdinoEffect->setActive(true);
            ARdinoEffect->transform().setPosition(dino->transform().position());
            ARdinoEffect->transform().setParent(&dino->transform(), true);
        } else {
            ARdinoEffect->setActive(false);
        }
    }
}

float WorldCamera::ClampMoveX(float value, float min, float max) const {
    return bv::clamp(value, min, max);
}
float WorldCamera::ClampMoveZ(float value, float min, float max) const {
    return bv::clamp(value, min, max);
}

// Corrects by one turn only, then clamps: 370 becomes 10 and -400 becomes -40 before the limits
// apply.
float WorldCamera::ClampAngle(float angle, float min, float max) {
    if (angle < -360)
        angle += 360;
    if (angle > 360)
        angle -= 360;
    return bv::clamp(angle, min, max);
}
float WorldCamera::ClampAngleX(float angle, float min, float max) {
    return ClampAngle(angle, min, max);
}

// ---- taps ----

void WorldCamera::update() {
    if (!isDetail && bv::Input::touchCount() > 0)
        handleTaps();
}

void WorldCamera::handleTaps() {
    auto* camera = getComponent<bv::Camera>();
    if (!camera)
        return;
    // a copy: acting on a tap may change what the scene holds, never the touches of this frame
    std::vector<bv::Touch> touches = bv::Input::touches();
    for (const bv::Touch& touch : touches) {
        bv::RaycastHit hit;
        if (!bv::CameraRaycast::raycast(*camera, touch.position, hit))
            continue;
        // The first finger's phase decides for all touches, so a second finger put down while the
        // first rests does not count as a tap.
        if (touches.front().phase != bv::TouchPhase::Began || bv::UI::isPointerOverUI() ||
            popupOn || HelpManager::helpMode)
            continue;
        if (bv::GameObject* obj = hit.gameObject())
            tapObject(*obj, hit.point);
    }
}

// Acts by the name of the object hit, so renaming the scene objects breaks the taps. Orders to the
// dinosaur count only in the matching mode, and food also only for the matching half of the
// dinosaur numbers.
void WorldCamera::tapObject(bv::GameObject& hit, bv::Vec3 point) {
    const std::string& name = hit.name();
    int32_t dino = PublicValue::DinoNumber;
    if (int32_t k = dinoIndexOfName(name); k >= 0) {
        if (!_agent)
            return;
        // Choosing is possible only with all three modes off, so a tap in attack mode cannot
        // replace the attacker.
        if (!_agent->isMove && !_agent->isAttack && !_agent->isEat)
            SelectDinos(&hit, k);
        if (_agent->isAttack) {
            _agent->SetDestPosition(hit.transform().position());
            // The tapped dinosaur becomes the target; the attacker remains in NaviManager's
            // tempFlag.
            PublicValue::DinoNumber = k;
        }
    } else if (name == "food_grass") {
        if (!_agent || !_agent->isEat || dino < 0 || dino > 9)
            return;
        // Freezing the marker keeps the place where the dinosaur stood before it leaves for the
        // food.
        if (followTransform1)
            if (auto* marker = followTransform1->getComponent<FollowTransform_grass>())
                marker->isEatting = true;
        if (foodDummy1)
            _agent->SetDestPosition(foodDummy1->transform().position());
        playSoundOf(hit);
    } else if (name == "food_meat") {
        if (!_agent || !_agent->isEat || dino < 10 || dino > 19)
            return;
        if (followTransform2)
            if (auto* marker = followTransform2->getComponent<FollowTransform_meat>())
                marker->isEatting = true;
        // Only the two that NaviDinoOffset lowers need this flag.
        if (dino == 12 || dino == 19)
            isStartToEat = true;
        if (foodDummy2)
            _agent->SetDestPosition(foodDummy2->transform().position());
        playSoundOf(hit);
    } else if (name == "Title") {
        if (!_agent || !_agent->isMove)
            return;
        _agent->SetDestPosition(point);
        playSoundOf(hit);
    }
}

// ---- camera placement ----

float WorldCamera::pinchChange() {
    // Needs two touches, which both callers check. Fingers 100 apart that move to 120 give 20;
    // closing them gives a negative value.
    bv::Touch t0 = bv::Input::getTouch(0), t1 = bv::Input::getTouch(1);
    float now = (t1.position - t0.position).length();
    float before = ((t1.position - t1.deltaPosition) - (t0.position - t0.deltaPosition)).length();
    return now - before;
}

void WorldCamera::lateUpdate() {
    // A popup freezes the camera in both views.
    if (popupOn)
        return;
    if (!isDetail)
        placeOverview();
    else
        placeCloseUp();
}

void WorldCamera::placeOverview() {
    int touches = bv::Input::touchCount();
    bool help = HelpManager::helpMode;
    // The two steps add up to the finger's movement times the speed times 0.015.
    if (touches == 1 && !help && bv::Input::getTouch(0).phase == bv::TouchPhase::Moved) {
        bv::Vec2 d = bv::Input::getTouch(0).deltaPosition;
        x += d.x * XmoveSpeed * 0.01f;
        z += d.y * YmoveSpeed * 0.01f;
        x += d.x * XmoveSpeed * 0.005f;
        z += d.y * YmoveSpeed * 0.005f;
    } else if (touches == 2 && !help) {
        // Spreading the fingers by 20 takes 6 off the distance, bringing the camera closer.
        distance = bv::clamp(distance + pinchChange() * -0.3f, minDistance, maxDistance);
    }
    // Applied every frame and not only after a drag, so the pivot cannot stay outside its limits.
    x = ClampMoveX(x, minDummyXLimit, maxDummyXLimit);
    z = ClampMoveZ(z, minDummyZLimit, maxDummyZLimit);
    bv::Vec3 pivotPoint{x, PivotHeight, z};
    if (dummy)
        dummy->transform().setPosition(pivotPoint);
    bv::Transform& t = transform();
    // The camera is set back from the pivot along its own viewing direction, so the pivot stays in
    // the middle of the picture.
    t.setPosition(pivotPoint + t.rotation() * bv::Vec3{0, 0, -distance});
}

// Before the flight ends both flags are false and this leaves the camera to the tween. Then it
// circles by itself until the pointer is held, and from there on the fingers and the wheel steer
// it.
void WorldCamera::placeCloseUp() {
    bv::GameObject* chosen = _agent ? _agent->agentObj : nullptr;
    if (!chosen)
        return; // nothing to circle: the camera stays where it is
    bv::Vec3 center = chosen->transform().position() + CloseUpPivot;
    bv::Transform& t = transform();
    if (isEndTween) {
        t.rotateAround(center, bv::Vec3::up(), bv::Time::deltaTime() * 50);
        if (bv::Input::primaryPointerHeld()) {
            isEndTween = false;
            isToutchScreenAtDetail = true;
            position2 = t.position();
            rotation2 = t.rotation();
        }
    }
    if (!isToutchScreenAtDetail)
        return;
    int touches = bv::Input::touchCount();
    bool help = HelpManager::helpMode;
    if (touches == 2 && !help) {
        distance2 = bv::clamp(distance2 + pinchChange() * -0.001f, 0.8f, 2.5f);
    } else if (touches == 1 && !help && bv::Input::getTouch(0).phase == bv::TouchPhase::Moved) {
        bv::Vec2 d = bv::Input::getTouch(0).deltaPosition;
        x2 += d.x * 45 * 0.05f;
        y2 += d.y * -25 * 0.05f;
    }
    // The wheel works in proportion to the distance: at 2, an axis value of 0.1 gives 1.8.
    distance2 =
        bv::clamp(distance2 - bv::Input::getAxis("Mouse ScrollWheel") * distance2, 0.8f, 2.5f);
    // A pitch of 10 to 80 keeps the camera above the point it circles and short of tipping over
    // the top.
    y2 = ClampAngle(y2, 10, 80);
    x2 = ClampAngleX(x2, -360, 360);
    rotation2 = bv::Quat::euler(y2, x2, 0);
    // Rotation first, then position: stepping back along the new direction keeps the dinosaur
    // centred.
    position2 = rotation2 * bv::Vec3{0, 0, -distance2} + center;
    t.setPositionAndRotation(position2, rotation2);
}

// ---- choosing and the close-up ----

void WorldCamera::SelectDinos(bv::GameObject* object, int32_t dinoIndex) {
    PublicDataLoad::dinoSelectCheck = false;
    // The start effect belongs to the first choice only; the pointer is cleared so that a later
    // choice does not destroy it again.
    if (ARdinoEffect) {
        bv::GameObject::destroy(ARdinoEffect);
        ARdinoEffect = nullptr;
    }
    isSelected = true;
    PublicValue::DinoNumber = dinoIndex;
    if (_agent)
        _agent->SetInitAgentObj(object);
    for (bv::PositionTween* tween : {btnTween, dinosname, bookbutton, gobackbutton})
        if (tween)
            tween->playForward();
    if (object)
        playSoundOf(*object);
}

// Odd calls open and even calls close, so every opening needs its closing call.
void WorldCamera::SetBoolPopUp() {
    popupOn = countFlag % 2 == 0;
    ++countFlag;
}

void WorldCamera::SetDetail() {
    bool entering = detailFlag % 2 == 0;
    bv::GameObject* chosen = _agent ? _agent->agentObj : nullptr;
    // a close-up needs someone to look at: without a chosen dinosaur the button does nothing
    if (entering && !chosen)
        return;
    // Counted only after the check above, so a refused call does not turn the next one into a
    // return.
    ++detailFlag;
    if (entering) {
        // Set before the flight starts, which stops placeOverview from moving the camera.
        isDetail = true;
        bv::Vec3 at = chosen->transform().position();
        bv::TweenOptions o;
        o.lookTarget = at + CloseUpPivot;
        // The callback is found by this text, so it has to change together with the method's name.
        o.onComplete = {&gameObject(), "EndMoveTweenCamera"};
        bv::Tweens::moveTo(gameObject(), at + CloseUpCamera, FlyTime, o);
        return;
    }
    // With both flags off, placeCloseUp no longer moves the camera, though isDetail stays true
    // until the flight back ends.
    isEndTween = false;
    isToutchScreenAtDetail = false;
    if (auto* source = getComponent<bv::AudioSource>())
        source->stop();
    if (tweenExplain) {
        tweenExplain->resetToBeginning();
        tweenExplain->gameObject().setActive(false);
    }
    bv::TweenOptions o;
    if (dummy)
        o.lookTarget = dummy->transform().position();
    o.onComplete = {&gameObject(), "EndMoveTweenCameraBack"};
    // Without camDummy the tween goes to the present position, which still brings its completion
    // callback and so ends the close-up.
    bv::Vec3 back = camDummy ? camDummy->transform().position() : transform().position();
    bv::Tweens::moveTo(gameObject(), back, FlyTime, o);
}

// Loads a clip on first use and keeps it in dinoSounds. Without preloading, the clips of other
// dinosaurs are released first, so one at most is held. An index out of range gives null, and so
// does a narration number outside 1 to 10 when no clip is held.
std::shared_ptr<bv::AudioClip> WorldCamera::narrationClip(int32_t dinoIndex) {
    if (dinoIndex < 0 || dinoIndex >= int32_t(dinoSounds.size()))
        return nullptr;
    auto& clip = dinoSounds[size_t(dinoIndex)];
    int32_t narration = PublicValue::MultiNarration;
    if (clip || narration < 1 || narration > 10)
        return clip;
    if (!preloadNarration)
        for (auto& other : dinoSounds)
            if (other) {
                // The source has to let go of the clip before it is released.
                if (auto* source = getComponent<bv::AudioSource>();
                    source && source->clip() == other)
                    source->setClip(nullptr);
                bv::Resources::release(std::move(other));
                other = nullptr;
            }
    const NarrationFolder& f = NarrationFolders[narration - 1];
    clip = bv::Resources::load<bv::AudioClip>(f.folder + std::to_string(dinoIndex + 1) + f.suffix);
    return clip;
}

// Runs when the flight in ends: remaining tweens are stopped first, so that they do not compete
// with the circling that isEndTween allows.
void WorldCamera::EndMoveTweenCamera() {
    if (bv::Tweens::count(gameObject()) > 0)
        bv::Tweens::stop(gameObject());
    isEndTween = true;
    int32_t k = PublicValue::DinoNumber;
    if (auto* source = getComponent<bv::AudioSource>()) {
        // The clip may be null; setting it anyway keeps the previous dinosaur's narration from
        // playing.
        source->setClip(narrationClip(k));
        if (source->clip() && source->isActiveAndEnabled())
            source->play();
    }
    if (tweenExplain) {
        // SetDetail deactivated this object on the way out, so it is switched on before its tween
        // plays.
        tweenExplain->gameObject().setActive(true);
        tweenExplain->playForward();
    }
}

// Only now does placeOverview take over and do taps count again.
void WorldCamera::EndMoveTweenCameraBack() {
    isDetail = false;
}

// Does nothing when no engine is running.
void WorldCamera::GameLoad() {
    if (auto* engine = bv::Engine::tryCurrent())
        engine->scenes().loadScene("06_Stage");
}

} // namespace brimvale
