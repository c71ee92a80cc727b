/*
 * Turns one finger's position into a direction no longer than 1 and moves the handle to match. A
 * press claims pointer_, and events from other fingers are ignored until release() clears the
 * finger, the direction and the handle together.
 */
#include "engine/ui/FixedJoystick.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIRect.h"

namespace bv {

UIRect* FixedJoystick::handleRect() {
    if (handle)
        return handle;
    for (Transform* t : transform().children())
        if (UIRect* r = t->gameObject().getComponent<UIRect>())
            return r;
    return nullptr;
}

void FixedJoystick::follow(Vec2 screen) {
    Rect ring;
    // An empty ring would make the radius 0 and the division below meaningless.
    if (!UI::screenRect(gameObject(), ring) || ring.width <= 0 || ring.height <= 0)
        return;
    const Vec2 centre{ring.x + ring.width / 2, ring.y + ring.height / 2};
    const float radius = std::min(ring.width, ring.height) / 2;
    Vec2 v = (screen - centre) / radius;
    const float length = v.length();
    // An offset of (3, 4) radii has length 5 and becomes (0.6, 0.8): same direction, length 1.
    if (length > 1)
        v = v / length;
    // The dead zone affects only the reported direction; the handle still follows v.
    input_ = v.length() < deadZone ? Vec2{0, 0} : v;
    if (UIRect* h = handleRect()) {
        // the handle's position is in the ring's own units, not in pixels
        const Vec2 scale = UI::unitScale(gameObject());
        h->position = {v.x * radius * handleRange / scale.x, v.y * radius * handleRange / scale.y};
    }
}

void FixedJoystick::release() {
    pointer_ = -1;
    input_ = {0, 0};
    if (UIRect* h = handleRect())
        h->position = {0, 0};
}

void FixedJoystick::onPointerDown(const PointerEvent& e) {
    if (pointer_ >= 0)
        return; // one finger steers at a time
    pointer_ = e.pointerId;
    follow(e.position);
}

void FixedJoystick::onPointerDrag(const PointerEvent& e) {
    if (e.pointerId == pointer_)
        follow(e.position);
}

void FixedJoystick::onPointerUp(const PointerEvent& e) {
    if (e.pointerId == pointer_)
        release();
}

void FixedJoystick::onDisable() {
    // Without this, a finger held while disabling could leave pointer_ claimed and block later
    // presses.
    release();
}

} // namespace bv
