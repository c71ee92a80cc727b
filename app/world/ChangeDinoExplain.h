#pragma once
// The chosen dinosaur's explanation on the UI label of its object, in the caption language,
// every frame. A caption language that selects no block leaves the label as it is.

#include "engine/core/Component.h"

namespace brimvale {

class ChangeDinoExplain : public bv::Component {
public:
    void update() override;
};

} // namespace brimvale
