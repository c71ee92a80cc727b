/*
 * Moves factor_ between 0 and 1 over time and writes the eased position through sample(). play()
 * sets the direction and enables the tween; update() uses up the delay, then advances. A false
 * started_ marks a fresh start, and the next play() or update() then restarts the delay count.
 */
#include "engine/ui/PositionTween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/UIRect.h"

namespace bv {

Vec2 PositionTween::value() const {
    const float e = applyEase(ease, factor_);
    return from + (to - from) * e;
}

void PositionTween::sample(float f) {
    factor_ = clamp01(f);
    const Vec2 p = value();
    if (UIRect* r = getComponent<UIRect>()) {
        r->position = p;
    } else {
        Vec3 local = transform().localPosition();
        transform().setLocalPosition({p.x, p.y, local.z});
    }
}

// Changing direction midway keeps factor_, so the motion turns back from where it is.
void PositionTween::play(bool forward) {
    forward_ = forward;
    // Enabling comes before the started_ test because onEnable() clears that flag.
    if (!enabled())
        setEnabled(true);
    if (!started_) {
        // playing counts as the first step: the delay runs from now
        started_ = true;
        waited_ = 0;
    }
    if (waited_ >= delay)
        sample(factor_);
}

void PositionTween::resetToBeginning() {
    started_ = false;
    sample(forward_ ? 0.0f : 1.0f);
}

void PositionTween::addOnFinished(const OperationCall& call) {
    if (std::find(onFinished.begin(), onFinished.end(), call) == onFinished.end())
        onFinished.push_back(call);
}

void PositionTween::setOnFinished(const OperationCall& call) {
    onFinished.clear();
    onFinished.push_back(call);
}

void PositionTween::update() {
    const float dt = ignoreTimeScale ? Time::unscaledDeltaTime() : Time::deltaTime();
    float step = dt;
    if (!started_) {
        started_ = true;
        waited_ = 0;
        step = 0;
    }
    if (waited_ < delay) {
        waited_ += dt;
        if (waited_ < delay)
            return;
        // With delay 0.5, waited_ 0.4 and dt 0.25, the wait reaches 0.65 and 0.15 is left for
        // movement.
        step = waited_ - delay; // the part of this frame after the delay
    }
    const float direction = forward_ ? 1.0f : -1.0f;
    // Without a positive duration the factor moves a whole unit, straight to the end.
    float f = factor_ + (duration > 0 ? direction * step / duration : direction);
    switch (style) {
    case LoopType::None:
        if ((forward_ ? f >= 1 : f <= 0) || duration <= 0) {
            sample(f);
            // Disabling precedes the callbacks, so one that plays the tween again is not switched
            // off afterwards.
            setEnabled(false);
            callAll(onFinished, &gameObject());
            finished();
            return;
        }
        break;
    case LoopType::Loop:
        // 1.25 wraps to 0.25 and -0.25 to 0.75.
        if (f > 1)
            f -= std::floor(f);
        if (f < 0)
            f += std::ceil(-f);
        break;
    case LoopType::PingPong:
        // 1.25 reflects to 0.75 and the direction flips; sample() clamps whatever a very long
        // frame leaves out of range.
        if (f > 1) {
            f = 2 - f;
            forward_ = false;
        } else if (f < 0) {
            f = -f;
            forward_ = true;
        }
        break;
    }
    sample(f);
}

} // namespace bv
