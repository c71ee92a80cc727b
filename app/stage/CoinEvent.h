#pragma once
// A spinning coin (50 degrees per second about its own up axis). Touched by the dinosaur it
// makes its effect, plays its sound, vanishes and is removed half a second later; nothing is
// counted. A coin that has landed from a carrier also bobs 0.1 units along its own up axis,
// one second there and one back, for as long as it lives.

#include <string>

#include "engine/core/Component.h"

namespace brimvale {

class CoinEvent : public bv::Component {
public:
    std::string effect01; // template made where the coin is picked up

    void update() override;
    void onTriggerEnter(bv::Collider& other) override;

    void EventStart();
    bv::Routine AudioStart();

    bool pickedUp() const { return removing_; }

private:
    bool removing_ = false;
};

} // namespace brimvale
