/*
 * Animates the owning object's transform, one step per update. Time first uses up the delay; then
 * begin records the start and end values once, and apply sets the eased value between them on each
 * later frame. The loop type decides how progress maps to a period and when the completion
 * handlers run. Stopping and finishing both set done_, which keeps later updates from touching the
 * object.
 */
#include "engine/tween/Tween.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/tween/LiveObject.h"

namespace bv {

void Tween::stop() {
    if (done_)
        return;
    done_ = true;
    gameObject().destroyComponent(this);
}

// Runs after the delay, so changes made to the object while waiting are part of the start value. A
// MoveBy of 3 from x = 2 ends at 5.
void Tween::begin() {
    started_ = true;
    Transform& t = transform();
    switch (kind) {
    case TweenKind::MoveTo:
        start_ = local ? t.localPosition() : t.position();
        end_ = to;
        break;
    case TweenKind::MoveBy:
        start_ = local ? t.localPosition() : t.position();
        end_ = start_ + to;
        break;
    case TweenKind::ScaleTo:
        start_ = t.localScale();
        end_ = to;
        break;
    case TweenKind::RotateBy:
        start_ = {};
        end_ = to;
        lastEased_ = 0;
        break;
    }
}

void Tween::apply(float progress) {
    const float e = applyEase(ease, progress);
    Transform& t = transform();
    switch (kind) {
    case TweenKind::MoveTo:
    case TweenKind::MoveBy: {
        Vec3 p = lerp(start_, end_, e);
        if (local)
            t.setLocalPosition(p);
        else
            t.setPosition(p);
        // Done after the move because the facing direction depends on the new position. If the
        // object is gone, a fixed look target takes over when there is one.
        if (lookAtObject && isLiveObject(lookAtObject))
            t.lookAt(lookAtObject->transform().position());
        else if (hasLookTarget)
            t.lookAt(lookTarget);
        break;
    }
    case TweenKind::ScaleTo:
        t.setLocalScale(lerp(start_, end_, e));
        break;
    case TweenKind::RotateBy: {
        // undo the part applied so far and apply the new total, so the sum over the frames is
        // exactly the amount and other rotations in between are kept
        Quat before = Quat::euler(end_ * lastEased_);
        // With 90 degrees in total, going from eased 0.5 to 0.75 takes back 45 and adds 67.5, a
        // net turn of 22.5.
        Quat now = Quat::euler(end_ * e);
        t.setLocalRotation((t.localRotation() * before.inverse() * now).normalized());
        lastEased_ = e;
        break;
    }
    }
}

void Tween::completePeriod() {
    GameObject* self = &gameObject();
    if (!onComplete.empty())
        onComplete.call(self);
    if (onCompleteCallback) {
        auto callback = onCompleteCallback; // the callback may replace or remove this tween
        Engine::guarded("tween completion", callback);
    }
}

void Tween::finish() {
    // Set before the handlers run, so a handler that starts a new tween here finds this one
    // already done.
    done_ = true;
    gameObject().destroyComponent(this);
    completePeriod();
}

void Tween::update() {
    if (done_)
        return;
    elapsed_ += Time::deltaTime();
    if (elapsed_ < delay)
        return;
    if (!started_)
        begin();
    const float run = elapsed_ - delay;
    // A time of 0 or less counts as one full period and avoids the division.
    const float progress = time > 0 ? run / time : 1.0f;
    switch (loopType) {
    case LoopType::None:
        if (progress >= 1) {
            apply(1);
            finish();
        } else {
            apply(progress);
        }
        break;
    case LoopType::Loop: {
        int periods = static_cast<int>(std::floor(progress));
        if (periods > periodsDone_) {
            // Handlers see the end value before the next period starts. At progress 2.25, periods
            // is 2 and the remainder applied below is 0.25.
            apply(1);
            periodsDone_ = periods;
            completePeriod();
            // A handler may have stopped the tween; going on would move the object once more.
            if (done_)
                return;
        }
        apply(progress - static_cast<float>(periods));
        break;
    }
    case LoopType::PingPong: {
        int periods = static_cast<int>(std::floor(progress));
        float phase = std::fmod(progress, 2.0f);
        // Folds the second half back: progress 1.25 gives 0.75. Odd periods therefore end at the
        // far value, even ones at the start.
        float q = phase <= 1 ? phase : 2 - phase;
        if (periods > periodsDone_) {
            periodsDone_ = periods;
            apply(periods % 2 == 1 ? 1.0f : 0.0f);
            completePeriod();
            if (done_)
                return;
        }
        apply(q);
        break;
    }
    }
}

} // namespace bv
