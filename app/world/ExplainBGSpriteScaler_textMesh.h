#pragma once
// Keeps a 3D caption's background as wide as its text may run: each frame the width of the UI
// element it is on becomes the maximum width of the text-mesh label on its parent object,
// truncated to a whole number, plus 5.

#include "engine/core/Component.h"

namespace brimvale {

class ExplainBGSpriteScaler_textMesh : public bv::Component {
public:
    void update() override;
};

} // namespace brimvale
