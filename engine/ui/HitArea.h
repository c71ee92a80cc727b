#pragma once
// The pressable area of a UI element (its rectangle). While enabled the element can be pressed and
// receives the clicks of the children drawn over it; disabled, it cannot be pressed, it blocks
// nothing, and presses on its children stop there too. An element with a HitArea is pressable only
// through it, whatever its graphics' raycastTarget says.

#include "engine/core/Component.h"

namespace bv {

class HitArea : public Component {
public:
    void setInteractive(bool on) { setEnabled(on); }
};

} // namespace bv
