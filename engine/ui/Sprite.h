#pragma once
// A picture for images: a texture, the part of it to draw and its size in pixels.
//
// Loaded by resource path (Resources::load<Sprite>, and "sprite" fields of scene files):
//   "Menu/tutorial(KR)"           the whole texture Resources/Menu/tutorial(KR).png
//   "atlas:Menu/Buttons/play"     the sprite "play" of the atlas Resources/Menu/Buttons.atlas.json
// A missing texture, atlas or sprite name gives one log line and no sprite.

#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace bv {

class SpriteAtlas;
class Texture;

struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    Rect uv{0, 0, 1, 1};                      // part of the texture, uv (0, 0) its bottom-left
    Vec2 size{0, 0};                          // pixels
    std::shared_ptr<const SpriteAtlas> atlas; // the atlas it came from, if any

    static std::shared_ptr<Sprite> fromTexture(std::shared_ptr<Texture> texture,
                                               std::string name = {});
};

// Installs the resource loader for sprites (registerUiTypes does it).
void installSpriteLoader();

} // namespace bv
