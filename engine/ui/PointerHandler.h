#pragma once
// A component that follows a press on its element: down when a finger (or the mouse) presses it,
// drag while that finger moves (wherever it goes), up when it is released or canceled. The click
// itself arrives as Component::onPointerClick. UISystem finds these on the pressed element or the
// nearest element above it that has one.

#include "engine/core/Component.h"

namespace bv {

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerDrag(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
};

} // namespace bv
