#pragma once
// Something a canvas draws for its element: an image or a label. `color` is the element's own
// color; a control's press look multiplies a tint on top of it. While `raycastTarget` is set
// (and the object has no HitArea deciding otherwise) the element can be pressed.

#include "engine/core/Component.h"

namespace bv {

class SpriteBatch;
class UIRenderer;
struct UIElement;

class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;
    // Drawn just before its parent element's graphics instead of after them: a caption's
    // background can be the label's child (sized from it) and still lie under its text.
    bool behindParent = false;

    void setColor(Color c) { color = c; }
    void setAlpha(float a) { color.a = a; }

    // The color drawn: color times the press-look tint.
    Color drawColor() const;
    void setTint(Color tint) { tint_ = tint; }
    Color tint() const { return tint_; }

    virtual void draw(SpriteBatch& batch, UIRenderer& renderer, const UIElement& element) = 0;

private:
    Color tint_ = Color::white();
};

} // namespace bv
