#pragma once
// Puts a model's parts (Resources/<model>.glb) under its object when it first wakes, so that a
// template can carry an animated model: the parts stay separate objects an Animator can move.
// A model that cannot load leaves the object empty (the loader logs why).

#include <string>

#include "engine/core/Component.h"

namespace brimvale {

class StageModel : public bv::Component {
public:
    std::string model;

    void awake() override;
};

} // namespace brimvale
