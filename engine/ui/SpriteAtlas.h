#pragma once
// Named parts of one texture, read from Resources/<path>.atlas.json:
//   {"texture": "Menu/ButtonsSheet", "sprites": {"play": [0, 0, 128, 64], "stop": [128, 0, 128,
//   64]}}
// Rectangles are [x, y, width, height] in pixels from the texture's top-left, as image editors
// show them. Loaded through Resources::load<SpriteAtlas>.

#include <map>
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace bv {

class Texture;
struct Sprite;

class SpriteAtlas : public std::enable_shared_from_this<SpriteAtlas> {
public:
    std::string name;
    std::shared_ptr<Texture> texture;
    std::map<std::string, Rect, std::less<>> rects; // pixels from the top-left

    // The named sprite, or null (no log line; callers say what was wanted).
    std::shared_ptr<Sprite> sprite(const std::string& spriteName) const;

    // Null and one log line when the file is missing, unreadable or its texture cannot load.
    static std::shared_ptr<SpriteAtlas> load(const std::string& path);
};

} // namespace bv
