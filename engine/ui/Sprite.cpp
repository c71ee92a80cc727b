/*
 * Turns resource paths into sprites, each either a whole texture or a named rectangle of an atlas
 * described in JSON. installSpriteLoader registers both loaders; after that loadSprite chooses by
 * the path's prefix and, for an atlas path, goes back through Resources for the atlas before
 * asking it for the sprite. A sprite shares ownership of its texture, and of its atlas if it has
 * one, so both stay alive as long as the sprite does.
 */
#include "engine/ui/Sprite.h"

#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/render/Texture.h"
#include "engine/ui/SpriteAtlas.h"

namespace bv {

std::shared_ptr<Sprite> Sprite::fromTexture(std::shared_ptr<Texture> texture, std::string name) {
    if (!texture)
        return nullptr;
    auto s = std::make_shared<Sprite>();
    s->name = name.empty() ? texture->name : std::move(name);
    s->size = {static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    // Moved last, because the name and size above are still read from the texture.
    s->texture = std::move(texture);
    return s;
}

// Builds a new Sprite on each call, so changing one result does not affect another of the same
// name.
std::shared_ptr<Sprite> SpriteAtlas::sprite(const std::string& spriteName) const {
    auto it = rects.find(spriteName);
    if (it == rects.end() || !texture)
        return nullptr;
    const float tw = static_cast<float>(texture->width()),
                th = static_cast<float>(texture->height());
    const Rect& r = it->second;
    auto s = std::make_shared<Sprite>();
    s->name = spriteName;
    s->texture = texture;
    s->size = {r.width, r.height};
    // Rectangles count y down from the top while uv counts up from the bottom, so v starts at the
    // rectangle's lower edge. In a 256x128 texture, [128, 0, 128, 64] becomes {0.5, 0.5, 0.5,
    // 0.5}. A texture without a size keeps the default uv, which avoids dividing by zero.
    if (tw > 0 && th > 0)
        s->uv = {r.x / tw, 1 - (r.y + r.height) / th, r.width / tw, r.height / th};
    // This throws unless a shared_ptr owns the atlas, so create atlases with make_shared as load
    // does, not on the stack.
    s->atlas = shared_from_this();
    return s;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::load(const std::string& path) {
    const std::string file = Resources::findFile(path, {".atlas.json"});
    if (file.empty()) {
        Log::info("Sprite atlas \"" + path + "\" not found");
        return nullptr;
    }
    std::string text, error;
    if (!readTextFileLimited(file, MaxContentFileBytes, text, error)) {
        Log::info("Sprite atlas " + file + " cannot be read: " + error);
        return nullptr;
    }
    // The last argument turns off exceptions: malformed JSON comes back as a discarded value,
    // tested next.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("texture") || !j["texture"].is_string()) {
        Log::info("Sprite atlas " + file + " is not {\"texture\": path, \"sprites\": {...}}");
        return nullptr;
    }
    auto atlas = std::make_shared<SpriteAtlas>();
    atlas->name = path;
    atlas->texture = Resources::load<Texture>(j["texture"].get<std::string>());
    if (!atlas->texture)
        return nullptr; // the texture loader said why
    if (j.contains("sprites") && j["sprites"].is_object()) {
        for (auto& [name, r] : j["sprites"].items()) {
            if (!r.is_array() || r.size() != 4 || !r[0].is_number() || !r[1].is_number() ||
                !r[2].is_number() || !r[3].is_number()) {
                Log::info("Sprite atlas " + file + ": sprite \"" + name +
                          "\" is not [x, y, width, height]");
                // A malformed entry is skipped and the rest of the atlas still loads.
                continue;
            }
            atlas->rects[name] = {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(),
                                  r[3].get<float>()};
        }
    }
    return atlas;
}

namespace {

std::shared_ptr<Sprite> loadSprite(const std::string& path) {
    constexpr std::string_view prefix = "atlas:";
    if (path.rfind(prefix, 0) == 0) {
        const std::string rest = path.substr(prefix.size());
        // Splits at the last slash because atlas paths may contain slashes themselves:
        // "Menu/Buttons/play" gives atlas "Menu/Buttons" and sprite "play". A sprite whose own
        // name contains a slash therefore cannot be reached by path.
        const size_t slash = rest.rfind('/');
        if (slash == std::string::npos || slash == 0 || slash + 1 == rest.size()) {
            Log::info("Sprite \"" + path + "\" is not \"atlas:<atlas path>/<sprite name>\"");
            return nullptr;
        }
        auto atlas = Resources::load<SpriteAtlas>(rest.substr(0, slash));
        if (!atlas)
            return nullptr;
        auto s = atlas->sprite(rest.substr(slash + 1));
        if (!s)
            Log::info("Sprite atlas \"" + atlas->name + "\" has no sprite \"" +
                      rest.substr(slash + 1) + "\"");
        return s;
    }
    return Sprite::fromTexture(Resources::load<Texture>(path), path);
}

} // namespace

void installSpriteLoader() {
    Resources::setLoader<SpriteAtlas>(SpriteAtlas::load);
    Resources::setLoader<Sprite>(loadSprite);
}

} // namespace bv
