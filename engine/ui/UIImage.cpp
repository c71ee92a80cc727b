/*
 * Draws a sprite, or a plain panel when there is none, into the screen rectangle that the layout
 * worked out. The setters all end in setSprite, which is where native sizing is applied; assigning
 * the sprite field directly skips it until start or the next setter call.
 */
#include "engine/ui/UIImage.h"

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/SpriteBatch.h"
#include "engine/ui/SpriteAtlas.h"
#include "engine/ui/UILayout.h"
#include "engine/ui/UIRect.h"

namespace bv {

void UIImage::setSprite(std::shared_ptr<Sprite> s) {
    sprite = std::move(s);
    if (nativeSize)
        setNativeSize();
}

void UIImage::setSpritePath(const std::string& path) {
    // A failed load passes null on, which clears the old sprite but leaves the element's size as
    // it was.
    setSprite(Resources::load<Sprite>(path));
}

void UIImage::setSpriteName(const std::string& spriteName) {
    // Sprites made from a whole texture have no atlas, so they cannot be switched by name.
    if (!sprite || !sprite->atlas) {
        Log::info("Image " + gameObject().name() + " has no atlas to take \"" + spriteName +
                  "\" from");
        return;
    }
    auto s = sprite->atlas->sprite(spriteName);
    if (!s) {
        Log::info("Sprite atlas \"" + sprite->atlas->name + "\" has no sprite \"" + spriteName +
                  "\"");
        return;
    }
    setSprite(std::move(s));
}

void UIImage::setNativeSize() {
    if (!sprite)
        return;
    // UIRect adds its size to the span between the anchors, so that span must be zero for the size
    // to be exact. Anchors at 0 and 1 both become 0.5, their midpoint.
    if (UIRect* r = getComponent<UIRect>()) {
        // the native size is the full size, so the anchors meet in one point
        r->anchorMax = r->anchorMin = {(r->anchorMin.x + r->anchorMax.x) / 2,
                                       (r->anchorMin.y + r->anchorMax.y) / 2};
        r->size = sprite->size;
    }
}

void UIImage::start() {
    if (nativeSize)
        setNativeSize();
}

void UIImage::draw(SpriteBatch& batch, UIRenderer&, const UIElement& element) {
    Rect r = element.screen;
    if (r.width <= 0 || r.height <= 0)
        return;
    const Color c = drawColor();
    if (c.a <= 0)
        return;
    const Sprite* s = shownSprite();
    if (!s || !s->texture) {
        batch.fillRect(r, c);
        return;
    }
    // Shrinks the longer side and centres the result. A square sprite in a 200x100 rectangle is
    // drawn 100 wide, moved right by 50.
    if (preserveAspect && s->size.x > 0 && s->size.y > 0) {
        const float aspect = s->size.x / s->size.y;
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) / 2;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) / 2;
            r.height = h;
        }
    }
    batch.draw(s->texture.get(), r, s->uv, c);
}

} // namespace bv
