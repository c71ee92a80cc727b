/*
 * Runs a click's bindings before its subscribers, and does neither when disabled or not
 * interactable.
 */
#include "engine/ui/Button.h"

namespace bv {

void Button::press() {
    if (!interactable || !isActiveAndEnabled())
        return;
    callAll(onClick, &gameObject());
    clicked();
}

} // namespace bv
