#pragma once
// A value between minValue and maxValue, set by pressing or dragging along the control from left
// (min) to right (max), or from code (a progress bar is a slider that is not interactable).
// `fillRect` is stretched from the left to the value and `handleRect` placed at it, both through
// their anchors. A change calls the bindings with the new value (bindings without a constant
// argument receive the float), then `valueChanged`.

#include <vector>

#include "engine/core/Event.h"
#include "engine/tween/OperationCall.h"
#include "engine/ui/Selectable.h"

namespace bv {

class UIRect;

class Slider : public Selectable {
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    bool wholeNumbers = false;
    UIRect* fillRect = nullptr;
    UIRect* handleRect = nullptr;
    std::vector<OperationCall> onValueChanged;
    Event<float> valueChanged;

    // Clamped to the range (rounded with wholeNumbers); notifies when the value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float getValue() const { return value; }
    float normalizedValue() const;

    void start() override;
    void onPointerDown(const PointerEvent& e) override;
    void onPointerDrag(const PointerEvent& e) override;

private:
    float clamped(float v) const;
    void showValue();
    void setFromPointer(Vec2 screen);
};

} // namespace bv
