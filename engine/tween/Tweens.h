#pragma once
// Starting and stopping tweens on an object.
//
//   Tweens::moveTo(camera, dino + Vec3{1, 0.7f, 0}, 2,
//                  {.lookTarget = dino + Vec3{0, 0.35f, 0},
//                   .onComplete = {&camera, "EndMoveTweenCamera"}});
//   Tweens::scaleTo(ring, {1.2f, 1.2f, 1.2f}, 0.8f, LoopType::PingPong);
//   Tweens::rotateBy(plane, {0, 180, 0});
//
// A new MoveTo/MoveBy replaces the moves already running on the object, a new ScaleTo the
// scales (the replaced ones end without completing); rotations add up.
//
// The argument-table form takes the keys "position", "x", "y", "z" (a single coordinate of the
// position, scale or amount), "scale", "amount", "time", "delay", "easetype" (a name of
// easeFromName), "looptype" ("none", "loop", "pingPong" or 0, 1, 2), "looktarget" (a point or an
// object), "oncomplete" (an operation name), "oncompletetarget" (an object, default the tweened
// one), "oncompleteparams" and "islocal". Unknown keys and values of the wrong kind are logged
// and ignored.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/tween/Tween.h"

namespace bv {

struct TweenOptions {
    std::optional<Vec3> lookTarget; // world point faced while moving
    OperationCall onComplete;       // operation called by name at the end
    Ease ease = Ease::OutExpo;
    LoopType loopType = LoopType::None;
    float delay = 0;
    bool local = false;           // moves in the parent's space
    GameObject* lookAt = nullptr; // an object faced while moving
    std::function<void()> onCompleteCallback;
};

using TweenArgs = std::map<std::string, Value, std::less<>>;

class Tweens {
public:
    static Tween* moveTo(GameObject& obj, Vec3 position, float time,
                         const TweenOptions& options = {});
    static Tween* moveBy(GameObject& obj, Vec3 offset, float time,
                         const TweenOptions& options = {});
    static Tween* scaleTo(GameObject& obj, Vec3 scale, float time, LoopType loopType);
    static Tween* scaleTo(GameObject& obj, Vec3 scale, float time,
                          const TweenOptions& options = {});
    static Tween* rotateBy(GameObject& obj, Vec3 degrees, float time = Tween::DefaultTime,
                           const TweenOptions& options = {});

    static Tween* moveTo(GameObject& obj, const TweenArgs& args);
    static Tween* moveBy(GameObject& obj, const TweenArgs& args);
    static Tween* scaleTo(GameObject& obj, const TweenArgs& args);
    static Tween* rotateBy(GameObject& obj, const TweenArgs& args);

    static Tween* start(GameObject& obj, TweenKind kind, Vec3 to, float time,
                        const TweenOptions& options);

    // Removes every tween on the object (or those of one kind) without completing them.
    static void stop(GameObject& obj);
    static void stop(GameObject& obj, TweenKind kind);
    static int count(const GameObject& obj);
};

bool loopTypeFromName(std::string_view name, LoopType& out);

} // namespace bv
