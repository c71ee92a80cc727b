#pragma once
// The chosen dinosaur's explanation on the text-mesh label of its object (a label in the 3D
// scene, wrapped at its maximum width), in the caption language, every frame. A caption language
// that selects no block leaves the label as it is.

#include "engine/core/Component.h"

namespace brimvale {

class ChangeDinoExplainTextMesh : public bv::Component {
public:
    void update() override;
};

} // namespace brimvale
