#pragma once
// Slides a UI element between two positions: its UIRect's anchored position (reference pixels),
// or the transform's local x and y without a UIRect.
//
// While enabled it plays: after `delay` seconds (counted again each time it starts playing) the
// factor runs from 0 to 1 (forward) or 1 to 0 (reverse) over `duration` seconds and the position
// follows from + (to - from) * ease(factor). With LoopType::None it stops at the end, disables
// itself, then calls its onFinished bindings in order and `finished`. Loop starts over; PingPong
// turns around at each end; neither finishes.
//
// An enabled tween in a scene file plays forward from the start; set "enabled": false to keep
// it still until played.

#include <vector>

#include "engine/core/Event.h"
#include "engine/tween/Easing.h"
#include "engine/tween/OperationCall.h"
#include "engine/tween/Tween.h"

namespace bv {

class PositionTween : public Component {
public:
    Vec2 from{0, 0};
    Vec2 to{0, 0};
    float duration = 1;
    float delay = 0;
    Ease ease = Ease::Linear;
    LoopType style = LoopType::None;
    bool ignoreTimeScale = false;
    std::vector<OperationCall> onFinished;
    Event<> finished;

    void playForward() { play(true); }
    void playReverse() { play(false); }
    void play(bool forward);
    // Back to the start of the current direction (from when forward, to when reversed), waiting
    // for the delay again; it does not start or stop playing.
    void resetToBeginning();
    // Adds a binding unless an equal one is there already.
    void addOnFinished(const OperationCall& call);
    void setOnFinished(const OperationCall& call);
    void setDelay(float seconds) { delay = seconds; }

    float factor() const { return factor_; }
    bool isForward() const { return forward_; }
    Vec2 value() const;

    void sample(float factor);

    void onEnable() override { started_ = false; }
    void update() override;

private:
    float factor_ = 0;
    bool forward_ = true;
    bool started_ = false;
    float waited_ = 0;
};

} // namespace bv
