#pragma once
// For devices without an accelerometer: a key and an on-screen button that turn the device
// over, as far as the tilt readers can tell. Each press makes the reading screen-down when it
// was not, and screen-up when it was, so the narration starts on one press and stops on the
// next, exactly as turning a phone over and back does. The caption names what the next press
// does. On a device whose accelerometer reports, the control hides itself (the real tilt rules).
//
// The posture it set is dropped when the control goes away, so other scenes read the device.

#include <string>

#include "engine/core/Component.h"

namespace bv {
class Label;
}

namespace brimvale {

class TurnOverControl : public bv::Component {
public:
    std::string key = "T";         // not "PageDown": holding that already reads as screen-down
    bv::Label* caption = nullptr;  // optional
    std::string textUp = "Listen"; // shown while the screen faces up
    std::string textDown = "Stop"; // shown while it faces down

    void update() override;
    void onDestroy() override;
    void Turn();

private:
    bool overriding_ = false;
};

} // namespace brimvale
