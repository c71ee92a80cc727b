#pragma once
// A trap: whatever enters it, each time, gets the trap's effect. It hurts nothing.

#include <string>

#include "engine/core/Component.h"

namespace brimvale {

class GameManager;

class TrapEvent : public bv::Component {
public:
    std::string effect01;

    void start() override;
    void onTriggerEnter(bv::Collider& other) override;

private:
    GameManager* manager = nullptr;
};

} // namespace brimvale
