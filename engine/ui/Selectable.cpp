/*
 * Works out a control's look afresh on each call from interactable, pressed() and transition,
 * remembering nothing of the previous look.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/UIImage.h"

namespace bv {

void Selectable::applyLook() {
    Graphic* g = targetGraphic ? targetGraphic : getComponent<Graphic>();
    if (!g)
        return;
    const bool down = interactable && pressed();
    // Tint and sprite are both reset first, so switching transition leaves nothing behind from the
    // old one.
    g->setTint(Color::white());
    if (auto* image = dynamic_cast<UIImage*>(g))
        image->setOverrideSprite(nullptr);
    switch (transition) {
    case Transition::None:
        break;
    case Transition::Tint:
        g->setTint(!interactable ? disabledColor : down ? pressedColor : normalColor);
        break;
    case Transition::SpriteSwap:
        // Only an image can swap sprites; another graphic keeps the plain look.
        if (auto* image = dynamic_cast<UIImage*>(g))
            image->setOverrideSprite(!interactable ? disabledSprite
                                     : down        ? pressedSprite
                                                   : nullptr);
        break;
    }
}

} // namespace bv
