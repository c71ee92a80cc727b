/*
 * Recomputes the width from the parent's text mesh each frame, so a maxWidth of 120.7 gives 125;
 * without that label or its own UIRect nothing changes.
 */
#include "app/world/ExplainBGSpriteScaler_textMesh.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/UIRect.h"

namespace brimvale {

void ExplainBGSpriteScaler_textMesh::update() {
    bv::Transform* parent = transform().parent();
    auto* rect = getComponent<bv::UIRect>();
    bv::TextMesh* label = parent ? parent->gameObject().getComponent<bv::TextMesh>() : nullptr;
    if (!rect || !label)
        return;
    rect->setWidth(static_cast<float>(static_cast<int>(label->maxWidth)) + 5);
}

} // namespace brimvale
