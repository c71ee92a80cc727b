#pragma once
// An on/off control: a click flips `isOn` and calls its bindings with the new state (bindings
// without a constant argument receive the bool), then `valueChanged`. `graphic` (a checkmark) is
// drawn only while on. `isOn` as set in the scene is the starting state.

#include <vector>

#include "engine/core/Event.h"
#include "engine/tween/OperationCall.h"
#include "engine/ui/Selectable.h"

namespace bv {

class Graphic;

class Toggle : public Selectable {
public:
    bool isOn = true;
    Graphic* graphic = nullptr;
    std::vector<OperationCall> onValueChanged;
    Event<bool> valueChanged;

    // Notifies when the state changes.
    void setIsOn(bool on);
    void setIsOnWithoutNotify(bool on);
    bool getIsOn() const { return isOn; }

    void start() override { showState(); }
    void onPointerClick(const PointerEvent&) override;

private:
    void showState();
};

} // namespace bv
