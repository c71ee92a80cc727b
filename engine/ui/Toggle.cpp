/*
 * Keeps a toggle's state and its graphic in step, updating both before the bindings and then the
 * event run, so handlers see the new state.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/Graphic.h"

namespace bv {

void Toggle::showState() {
    if (graphic)
        graphic->setEnabled(isOn);
}

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn = on;
    showState();
}

void Toggle::setIsOn(bool on) {
    if (on == isOn) {
        // Refreshes the graphic even without a change, since isOn is public and may have been
        // written directly.
        showState();
        return;
    }
    setIsOnWithoutNotify(on);
    callAll(onValueChanged, &gameObject(), Value{on});
    valueChanged(on);
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (!interactable)
        return;
    setIsOn(!isOn);
}

} // namespace bv
