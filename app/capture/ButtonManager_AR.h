#pragma once
// The AR scene's way out: back to the main menu (only while nothing blocks it) or on to the
// dinosaur world, both through the loading scene. `flag` counts what blocks the way back; it
// starts at 1 in every AR scene, so the menu stays closed until something calls DecreaseFlag.

#include <cstdint>

#include "engine/core/Component.h"

namespace brimvale {

class ButtonManager_AR : public bv::Component {
public:
    int32_t flag = 1;

    void GoMain();
    void GoWorld();
    void IncreaseFlag();
    void DecreaseFlag();
};

} // namespace brimvale
