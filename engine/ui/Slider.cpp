/*
 * Keeps a value within its range and shows it through the anchors of the fill and handle. Pointer
 * input goes through setValue(), so it is clamped and notifies just as a call from code does.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/ui/UI.h"
#include "engine/ui/UIRect.h"

namespace bv {

float Slider::clamped(float v) const {
    // minValue may exceed maxValue. The bounds are sorted only for clamping; elsewhere the
    // reversed direction is kept, so 8 on a range from 10 to 0 normalizes to 0.2.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
    if (maxValue == minValue)
        return 0;
    return clamp01((value - minValue) / (maxValue - minValue));
}

void Slider::showValue() {
    const float t = normalizedValue();
    if (fillRect) {
        fillRect->anchorMin = {0, 0};
        fillRect->anchorMax = {t, 1};
    }
    if (handleRect) {
        handleRect->anchorMin = {t, 0};
        handleRect->anchorMax = {t, 1};
    }
}

void Slider::start() {
    value = clamped(value);
    showValue();
}

void Slider::setValueWithoutNotify(float v) {
    value = clamped(v);
    showValue();
}

void Slider::setValue(float v) {
    const float next = clamped(v);
    // Drag steps that land on the current value, common with wholeNumbers, notify nobody.
    if (next == value) {
        showValue();
        return;
    }
    setValueWithoutNotify(next);
    callAll(onValueChanged, &gameObject(), Value{value});
    valueChanged(value);
}

void Slider::setFromPointer(Vec2 screen) {
    if (!interactable)
        return;
    Rect r;
    if (!UI::screenRect(gameObject(), r) || r.width <= 0)
        return;
    const float t = clamp01((screen.x - r.x) / r.width);
    // On a 0 to 10 range, a press at x 150 over a rectangle starting at 100 and 200 wide gives t
    // 0.25 and value 2.5.
    setValue(lerp(minValue, maxValue, t));
}

void Slider::onPointerDown(const PointerEvent& e) {
    // The base call counts the press, which the pressed look depends on.
    Selectable::onPointerDown(e);
    setFromPointer(e.position);
}

void Slider::onPointerDrag(const PointerEvent& e) {
    setFromPointer(e.position);
}

} // namespace bv
