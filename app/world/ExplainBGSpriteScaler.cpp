#include "app/world/ExplainBGSpriteScaler.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Label.h"
#include "engine/ui/UIRect.h"

namespace brimvale {

void ExplainBGSpriteScaler::update() {
    bv::Transform* parent = transform().parent();
    auto* rect = getComponent<bv::UIRect>();
    bv::Label* label = parent ? parent->gameObject().getComponent<bv::Label>() : nullptr;
    if (!rect || !label)
        return;
    const float printed = label->printedSize().x;
    rect->setWidth(printed + 5);
    // an empty caption has nothing to stand behind: its background would show as a thin bar
    if (auto* background = getComponent<bv::Graphic>())
        background->setEnabled(printed > 0);
}

} // namespace brimvale
