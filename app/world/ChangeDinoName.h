#pragma once
// The chosen dinosaur's name on the UI label of its object, in the caption language, every
// frame. A caption language that selects no block leaves the label as it is.

#include "engine/core/Component.h"

namespace brimvale {

class ChangeDinoName : public bv::Component {
public:
    void update() override;
};

} // namespace brimvale
