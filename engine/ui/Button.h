#pragma once
// A pressable control: a click (a press released over it) calls its bindings in order, then the
// code subscribers of `clicked`.

#include <vector>

#include "engine/core/Event.h"
#include "engine/tween/OperationCall.h"
#include "engine/ui/Selectable.h"

namespace bv {

class Button : public Selectable {
public:
    std::vector<OperationCall> onClick;
    Event<> clicked;

    void onPointerClick(const PointerEvent&) override { press(); }
    // What a click does, for code and scene bindings ("Press").
    void press();
};

} // namespace bv
