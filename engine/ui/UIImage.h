#pragma once
// The scene type "Image": a sprite drawn over its element's rectangle, tinted by its color;
// without a sprite a plain colored panel. preserveAspect fits the sprite inside the rectangle;
// nativeSize sizes the element to the sprite's pixels whenever a sprite is set (and at start).

#include <memory>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace bv {

class UIImage : public Graphic {
public:
    std::shared_ptr<Sprite> sprite;
    bool preserveAspect = false;
    bool nativeSize = false;

    void setSprite(std::shared_ptr<Sprite> s);
    // By resource path (see Sprite); a sprite that cannot load leaves a plain panel.
    void setSpritePath(const std::string& path);
    // Another sprite of the current sprite's atlas; logged and ignored when it has none.
    void setSpriteName(const std::string& name);
    // Sizes the element's UIRect to the sprite's pixels (nothing without a sprite or a UIRect).
    void setNativeSize();

    // A control's press look may show another sprite for a while; null gives back `sprite`.
    void setOverrideSprite(std::shared_ptr<Sprite> s) { override_ = std::move(s); }
    const Sprite* shownSprite() const { return override_ ? override_.get() : sprite.get(); }

    void start() override;
    void draw(SpriteBatch& batch, UIRenderer& renderer, const UIElement& element) override;

private:
    std::shared_ptr<Sprite> override_;
};

} // namespace bv
