/*
 * Reapplies position and scale from the current screen size on start and in every frame, so other
 * code's changes to them on this object do not last. A square screen counts as landscape.
 */
#include "app/menu/ScreenFit.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRect.h"

namespace brimvale {

void ScreenFit::fit() {
    const bv::Vec2 screen = bv::UI::screenSize();
    const bool portrait = screen.y > screen.x;
    const bv::Vec3 p = portrait ? portraitPosition : landscapePosition;
    float s = portrait ? portraitScale : landscapeScale;
    if (auto* rect = getComponent<bv::UIRect>()) {
        rect->position = {p.x, p.y};
        const bool fixedWidth = rect->anchorMin.x == rect->anchorMax.x;
        const bv::Canvas* canvas = bv::Canvas::rootOf(gameObject());
        // With a canvas 1000 wide, a margin of 0.98 and an element 1400 wide, the limit is 980 /
        // 1400 = 0.7, so a scale of 1 drops to 0.7; a smaller scale stays.
        if (fixedWidth && canvas && rect->size.x > 0)
            s = std::min(s, canvas->size().x * screenMargin / rect->size.x);
        transform().setLocalScale({s, s, 1});
    } else {
        transform().setLocalPosition(p);
        transform().setLocalScale({s, s, s});
    }
}

} // namespace brimvale
