#pragma once
// A running tween: a component on the object it animates, so it can be found
// (getComponent<Tween>()) and removed (Tweens::stop, or destroying the component).
//
// Lifecycle: waits `delay` seconds of game time, then takes the object's current value as its
// start and moves toward `to` over `time` seconds along `ease`. LoopType::None ends there: the end
// value is applied, the tween removes itself, then `onComplete` is called by name (and
// `onCompleteCallback`). Loop restarts from the start value each period; PingPong goes there and
// back; both run until stopped and call `onComplete` at the end of every period.
//
// Kinds: MoveTo (world position, or local with `local`), MoveBy (an offset, world or local),
// ScaleTo (local scale), RotateBy (Euler degrees about the object's own axes, added on top of
// whatever else turns the object, so two rotations at once add up).

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/tween/Easing.h"
#include "engine/tween/OperationCall.h"

namespace bv {

enum class TweenKind { MoveTo, MoveBy, ScaleTo, RotateBy };
enum class LoopType { None = 0, Loop = 1, PingPong = 2 };

class Tween : public Component {
public:
    static constexpr float DefaultTime = 1.0f;

    TweenKind kind = TweenKind::MoveTo;
    Vec3 to{};                // position, offset, scale or Euler degrees, by kind
    float time = DefaultTime; // seconds of one period
    float delay = 0;
    Ease ease = Ease::OutExpo;
    LoopType loopType = LoopType::None;
    bool local = false; // moves: the parent's space instead of the world's
    bool hasLookTarget = false;
    Vec3 lookTarget{};            // world point faced while moving
    Ref<GameObject> lookAtObject; // faced while moving; wins over lookTarget
    OperationCall onComplete;     // target null: this object
    std::function<void()> onCompleteCallback;

    void update() override;

    bool running() const { return started_ && !done_; }
    bool done() const { return done_; }
    // Removes the tween without completing it.
    void stop();

private:
    void begin();
    void apply(float progress);
    void finish();
    void completePeriod();

    float elapsed_ = 0;
    bool started_ = false;
    bool done_ = false;
    int periodsDone_ = 0;
    Vec3 start_{}, end_{};
    float lastEased_ = 0; // RotateBy applies only the change since the last frame
};

} // namespace bv
