/*
 * Computes an element's rectangle from its parent's, its anchors and its pivot.
 */
#include "engine/ui/UIRect.h"

#include "engine/ui/UI.h"

namespace bv {

Rect UIRect::rectIn(Rect parent) const {
    const float minX = parent.x + parent.width * anchorMin.x;
    const float minY = parent.y + parent.height * anchorMin.y;
    const float maxX = parent.x + parent.width * anchorMax.x;
    const float maxY = parent.y + parent.height * anchorMax.y;
    // Size is added to the anchor span: in a parent 800 wide, anchors 0 and 1 with size -20 give
    // 780, and a centred pivot puts the left edge at 10.
    const float w = maxX - minX + size.x, h = maxY - minY + size.y;
    const float pivotX = minX + (maxX - minX) * pivot.x + position.x;
    const float pivotY = minY + (maxY - minY) * pivot.y + position.y;
    return {pivotX - w * pivot.x, pivotY - h * pivot.y, w, h};
}

Rect UIRect::screenRect() const {
    Rect r;
    // The result is ignored because a failed lookup sets r to an empty rectangle.
    UI::screenRect(gameObject(), r);
    return r;
}

} // namespace bv
