#include "app/world/ExplainBGSpriteScaler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Label.h"
#include "engine/ui/UIRect.h"

namespace brimvale {

void ExplainBGSpriteScaler::update() {
    bv::Transform* parent = transform().parent();
    auto* rect = getComponent<bv::UIRect>();
    bv::Label* label = parent ? parent->gameObject().getComponent<bv::Label>() : nullptr;
    if (!rect || !label)
        return;
    rect->setWidth(label->printedSize().x + 5);
}

} // namespace brimvale
