// Sprites by resource path: whole textures, parts of an atlas, native size, and missing ones.

#include <filesystem>
#include <fstream>

#include "engine/core/Paths.h"
#include "engine/core/Resources.h"
#include "engine/image/ImageCodec.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UIImage.h"
#include "tests/ui/UIFixture.h"

namespace bvtest {
namespace {

namespace fs = std::filesystem;

// Loads sprites from a temporary asset folder holding one 64x32 PNG and an atlas file that cuts
// two named parts out of it. The constructor points the asset paths there and registers the types
// before a test loads anything, and the destructor puts the old folder back. A plain resource path
// gives the whole texture, while an "atlas:" path ends in the sprite's name. The tests then hand
// sprites to an image and follow their size into its UIRect.
class Sprites : public UIFixture {
protected:
    Sprites() {
        savedAssets = bv::Paths::assetDir();
        assets = fs::path(BRIMVALE_BINARY_DIR) / "ui_sprite_test_assets";
        fs::remove_all(assets);
        fs::create_directories(assets / "Resources" / "Menu");
        bv::Paths::setAssetDir(assets.string());
        // Resources cached from the former folder must not answer for paths in this one.
        bv::Resources::clearCache();
        bv::registerRenderTypes();
        bv::registerUiTypes();
        bv::Image sheet(64, 32, 4);
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_TRUE(bv::savePngFile((assets / "Resources/Menu/Sheet.png").string(), sheet));
        // The sprite names end in a bracket and a quote, which would close a plain raw string,
        // hence the json delimiter. The temporary stream closes the file at the end of the
        // statement, before a test reads it.
        std::ofstream(assets / "Resources/Menu/Buttons.atlas.json") << R"json({
            "texture": "Menu/Sheet",
            "sprites": {"tutorial(KR)": [0, 0, 40, 20], "tutorial(EN)": [40, 8, 24, 24]}})json";
    }
    ~Sprites() override {
        bv::Resources::clearCache();
        bv::Paths::setAssetDir(savedAssets);
        fs::remove_all(assets);
    }
    std::string savedAssets;
    fs::path assets;
};

TEST_F(Sprites, AtlasSpritesKnowTheirPartAndSizeTheirImage) {
    auto whole = bv::Resources::load<bv::Sprite>("Menu/Sheet");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->size, (bv::Vec2{64, 32}));

    auto kr = bv::Resources::load<bv::Sprite>("atlas:Menu/Buttons/tutorial(KR)");
    ASSERT_NE(kr, nullptr);
    EXPECT_EQ(kr->size, (bv::Vec2{40, 20}));
    // pixels from the top-left become uvs from the bottom-left
    EXPECT_FLOAT_EQ(kr->uv.y, 12.0f / 32);
    // The part takes the top 20 of 32 rows, so its lower edge is 32 - 0 - 20 = 12 rows up; the
    // height needs no turning over.
    EXPECT_FLOAT_EQ(kr->uv.height, 20.0f / 32);

    bv::GameObject* obj = element(canvas(), "Tutorial", {0, 0}, {10, 10});
    auto* image = obj->addComponent<bv::UIImage>();
    // Set before the sprite, so that setSprite resizes the 10x10 element to the sprite's pixels.
    image->nativeSize = true;
    image->setSprite(kr);
    EXPECT_EQ(obj->getComponent<bv::UIRect>()->size, (bv::Vec2{40, 20}));
    // The name is looked up in the atlas of the sprite already shown, so an atlas sprite has to be
    // set first.
    image->setSpriteName("tutorial(EN)");
    EXPECT_EQ(image->sprite->name, "tutorial(EN)");
    EXPECT_EQ(obj->getComponent<bv::UIRect>()->size, (bv::Vec2{24, 24}));
    EXPECT_FLOAT_EQ(image->sprite->uv.x, 40.0f / 64);
}

TEST_F(Sprites, AMissingSpriteIsALogLineAndAPlainPanel) {
    EXPECT_EQ(bv::Resources::load<bv::Sprite>("atlas:Menu/Buttons/tutorial(JP)"), nullptr);
    EXPECT_TRUE(log.contains("Sprite atlas \"Menu/Buttons\" has no sprite \"tutorial(JP)\""));
    EXPECT_EQ(bv::Resources::load<bv::Sprite>("atlas:Menu/Nothing/x"), nullptr);
    EXPECT_TRUE(log.contains("Sprite atlas \"Menu/Nothing\" not found"));
    EXPECT_EQ(bv::Resources::load<bv::Sprite>("Menu/Nothing"), nullptr);

    bv::GameObject* obj = element(canvas(), "Tutorial", {0, 0}, {10, 10});
    auto* image = obj->addComponent<bv::UIImage>();
    image->setSpritePath("Menu/Nothing");
    EXPECT_EQ(image->sprite, nullptr);
    image->setSpriteName("tutorial(EN)");
    EXPECT_TRUE(log.contains("Image Tutorial has no atlas to take \"tutorial(EN)\" from"));
    // An image left without a sprite must still get through a frame.
    frame();
}

} // namespace
} // namespace bvtest
