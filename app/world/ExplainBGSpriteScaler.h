#pragma once
// Keeps a caption's background as wide as its text: each frame the width of the UI element it
// is on becomes the printed width of the UI label on its parent object, plus 5. While the label
// prints nothing the background is not drawn.

#include "engine/core/Component.h"

namespace brimvale {

class ExplainBGSpriteScaler : public bv::Component {
public:
    void update() override;
};

} // namespace brimvale
