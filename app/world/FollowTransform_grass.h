#pragma once
// Marks where the chosen plant-eater stood before it went to eat: the marker follows it until
// `isEatting` freezes it (the food was tapped), then serves as the way back after the meal.

#include "engine/core/Component.h"

namespace brimvale {

class FollowTransform_grass : public bv::Component {
public:
    bv::GameObject* navigationManager = nullptr;
    bv::GameObject* ageobj = nullptr;
    bool isEatting = false;

    void start() override { isEatting = false; }
    void update() override;
    void SetIsEatting(bool eating) { isEatting = eating; }
};

} // namespace brimvale
