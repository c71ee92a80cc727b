#pragma once
// The common part of the controls: whether they can be used, and their press look.
// A control that is not interactable takes no press and no click (it still covers what lies
// below). The look goes to `targetGraphic` (the first graphic on the control's object when null):
// a tint of normalColor, pressedColor or disabledColor, or for SpriteSwap the pressed or disabled
// sprite on an image. The look follows the state each frame before drawing.

#include <memory>

#include "engine/core/Component.h"
#include "engine/ui/PointerHandler.h"

namespace bv {

class Graphic;
struct Sprite;

enum class Transition { None, Tint, SpriteSwap };

class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    Transition transition = Transition::Tint;
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::shared_ptr<Sprite> pressedSprite;
    std::shared_ptr<Sprite> disabledSprite;
    Graphic* targetGraphic = nullptr;

    void setInteractable(bool on) { interactable = on; }
    bool isInteractable() const { return interactable; }
    bool pressed() const { return pressCount_ > 0; }

    void onPointerDown(const PointerEvent&) override { ++pressCount_; }
    void onPointerUp(const PointerEvent&) override {
        if (pressCount_ > 0)
            --pressCount_;
    }
    void onDisable() override { pressCount_ = 0; }

    // Shows the state on the target graphic (UISystem calls it before drawing).
    void applyLook();

private:
    int pressCount_ = 0; // fingers holding the control down
};

} // namespace bv
