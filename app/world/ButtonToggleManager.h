#pragma once
// The world's action buttons (walk, eat, fight): InitBtnToggle puts every mode back off, as after
// a meal.

#include "engine/core/Component.h"

namespace brimvale {

class NaviManager;

class ButtonToggleManager : public bv::Component {
public:
    NaviManager* naviManager = nullptr;

    void InitBtnToggle();
};

} // namespace brimvale
