/*
 * Turns the screen size into a layout scale and finds which canvas an object belongs to. Both
 * searches climb the parent chain and skip canvases that are not active and enabled. Enabling and
 * disabling keep the shared instance list current.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/UI.h"

namespace bv {
float Canvas::scaleFactor(float screenWidth, float screenHeight) const {
    // Returning 1 for non-positive sizes keeps the logarithms here and the division in size()
    // defined.
    if (referenceWidth <= 0 || referenceHeight <= 0 || screenWidth <= 0 || screenHeight <= 0)
        return 1;
    const float byWidth = std::log2(screenWidth / referenceWidth);
    const float byHeight = std::log2(screenHeight / referenceHeight);
    // A 1280x720 reference on a 2560x720 screen gives logs 1 and 0, so match 0.5 yields 2^0.5,
    // about 1.41.
    return std::exp2(lerp(byWidth, byHeight, clamp01(match)));
}

float Canvas::scaleFactor() const {
    Vec2 screen = UI::screenSize();
    return scaleFactor(screen.x, screen.y);
}

Vec2 Canvas::size() const {
    Vec2 screen = UI::screenSize();
    float s = scaleFactor(screen.x, screen.y);
    return {screen.x / s, screen.y / s};
}

void Canvas::onEnable() {
    InstanceList<Canvas>::add(this);
}

void Canvas::onDisable() {
    InstanceList<Canvas>::remove(this);
}

Canvas* Canvas::of(const GameObject& obj) {
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        for (Canvas* c : t->gameObject().getComponents<Canvas>())
            if (c->isActiveAndEnabled())
                return c;
    return nullptr;
}

Canvas* Canvas::rootOf(const GameObject& obj) {
    Canvas* found = nullptr;
    // There is no early return: an enabled canvas met higher up replaces the one found before.
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        for (Canvas* c : t->gameObject().getComponents<Canvas>())
            if (c->isActiveAndEnabled())
                found = c;
    return found;
}

} // namespace bv
