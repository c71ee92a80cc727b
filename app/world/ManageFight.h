#pragma once
// The fight board's two names, every frame: dino1 the dinosaur being fought (the current one),
// dino2 the attacker (NaviManager's tempFlag). Both come from the Korean block of the name
// table whatever the caption language, as the board has always shown them.

#include "engine/core/Component.h"

namespace bv {
class Label;
}

namespace brimvale {

class ManageFight : public bv::Component {
public:
    bv::Label* dino1 = nullptr;
    bv::Label* dino2 = nullptr;
    bv::GameObject* navimanager = nullptr;

    void update() override;
};

} // namespace brimvale
