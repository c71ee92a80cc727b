#pragma once
// Plays the sound resource named after its object, each time the object is shown and each time
// it is clicked. A name that matches no sound plays nothing and reports nothing.

#include "engine/core/Component.h"

namespace brimvale {

class BtnEventSound : public bv::Component {
public:
    void onEnable() override { AudioPlay(); }
    void onPointerClick(const bv::PointerEvent&) override { AudioPlay(); }
    void AudioPlay();
};

} // namespace brimvale
