#pragma once
// The rectangle of a UI element, relative to its parent's rectangle (reference pixels, y up).
//
// The anchors are fractions of the parent's rectangle; `size` is the element's size beyond the
// span between the anchors (so its full size when both anchors are the same point, and the
// margin added to the parent's size when they stretch), and `position` moves the pivot away
// from the anchors' reference point. An element without a UIRect fills its parent. With nothing
// set a UIRect fills its parent too.
//
// The transform's local scale (x, y) scales the element and its children about the pivot.

#include "engine/core/Component.h"

namespace bv {

class UIRect : public Component {
public:
    Vec2 anchorMin{0, 0};
    Vec2 anchorMax{1, 1};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0}; // anchored position of the pivot
    Vec2 size{0, 0};

    void setPosition(Vec2 p) { position = p; }
    void setSize(Vec2 s) { size = s; }
    void setWidth(float w) { size.x = w; }
    void setHeight(float h) { size.y = h; }

    // The rectangle inside a parent rectangle (same units).
    Rect rectIn(Rect parent) const;

    // On the screen in pixels (origin bottom-left) as of the latest layout; an empty rect when
    // the element is not on an active canvas.
    Rect screenRect() const;
};

} // namespace bv
