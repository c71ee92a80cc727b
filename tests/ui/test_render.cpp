// Canvases drawn through the renderer: panels, sprites and labels with their mark-up colors.

#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Label.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/UIImage.h"
#include "tests/ui/RenderFixture.h"

namespace bvtest {
namespace {

// Draws a few objects, takes a screenshot and counts the pixels close to an expected color inside
// chosen rectangles. The layout measures y from the bottom of the screen and the picture from the
// top, so a rectangle is turned over before its pixels are counted. Solid areas must match in
// full, while text only has to pass a minimum in one place and be absent from another.
class CanvasDrawing : public RenderFixture {};

TEST_F(CanvasDrawing, PanelsSpritesAndColoredTextLandWhereTheLayoutPutsThem) {
    bv::GameObject* root = canvas();
    auto* backdrop = root->addComponent<bv::UIImage>();
    backdrop->color = bv::Color::white();
    // screen rows in the picture run top to bottom, so y here is Height - y on screen
    element(root, "Green", {20, 20}, {100, 50})->addComponent<bv::UIImage>()->color = {0, 1, 0, 1};

    auto texture = std::make_shared<bv::Texture2D>(2, 1, bv::TextureFormat::RGBA8, false);
    texture->setPixel(0, 0, {1, 0, 1, 1});
    texture->setPixel(1, 0, {0, 0, 1, 1});
    // Point filtering keeps a hard edge between the two texels at x = 250; blending them would
    // tint the areas counted on both sides.
    texture->setFilterMode(bv::FilterMode::Point);
    texture->apply(false);
    auto* sprite = element(root, "Sprite", {200, 20}, {100, 50})->addComponent<bv::UIImage>();
    sprite->setSprite(bv::Sprite::fromTexture(texture));

    bv::GameObject* text = element(root, "Notice", {20, 200}, {600, 100});
    auto* label = text->addComponent<bv::Label>();
    label->text = "[ff0000]MMMM[-] [0050ff]MMMM[-]";
    label->fontSize = 60;
    // Black falls in neither text count, so letters that missed their mark-up color would fail the
    // test.
    label->color = bv::Color::black();
    label->alignment = bv::TextAlignment::Left;
    frame();

    const bv::Image shot = screenshot();
    ASSERT_EQ(shot.width, Width);
    // The upper edge on screen becomes the first row in the picture, so the height is subtracted
    // too: y 25 with height 40 starts at row Height - 65.
    auto flip = [](bv::Rect r) {
        return bv::Rect{r.x, Height - r.y - r.height, r.width, r.height};
    };
    // Counted 5 pixels inside the element's edges, so the edges themselves cannot upset the exact
    // number.
    EXPECT_EQ(countNear(shot, flip({25, 25, 90, 40}), 0, 255, 0, 2), 90 * 40);
    EXPECT_EQ(countNear(shot, flip({205, 25, 40, 40}), 255, 0, 255, 2), 40 * 40);
    EXPECT_EQ(countNear(shot, flip({255, 25, 40, 40}), 0, 0, 255, 2), 40 * 40);
    EXPECT_EQ(countNear(shot, flip({20, 0, 600, 15}), 255, 255, 255, 0), 600 * 15);
    // the first word red, the second blue, on the label's line
    const bv::Vec2 size = label->printedSize();
    // 250 is the middle of the label's element, 200 + 100 / 2, and the line is centred on it.
    const bv::Rect line = flip({20, 250 - size.y / 2, size.x, size.y});
    // Both words have the same letters, so half the printed width falls in the space between them.
    const bv::Rect left{line.x, line.y, line.width / 2, line.height};
    const bv::Rect right{line.x + line.width / 2, line.y, line.width / 2, line.height};
    EXPECT_GT(countNear(shot, left, 255, 0, 0, 40), 200);
    EXPECT_EQ(countNear(shot, left, 0, 0x50, 0xff, 40), 0);
    EXPECT_GT(countNear(shot, right, 0, 0x50, 0xff, 40), 200);
    EXPECT_EQ(countNear(shot, right, 255, 0, 0, 40), 0);
}

TEST_F(CanvasDrawing, ATextMeshIsDrawnWhereTheCameraSeesItsObject) {
    bv::GameObject* cam = bv::GameObject::create("Main Camera");
    cam->setTag("MainCamera");
    auto* camera = cam->addComponent<bv::Camera>();
    camera->clearFlags = bv::CameraClearFlags::SolidColor;
    // A background without red leaves the text as the only source of the counted pixels.
    camera->backgroundColor = bv::Color::black();
    cam->transform().setPosition({0, 0, -10});

    bv::GameObject* sign = bv::GameObject::create("Sign");
    sign->transform().setPosition({3, 0, 0}); // right of the view's centre
    auto* mesh = sign->addComponent<bv::TextMesh>();
    mesh->text = "MMMM";
    mesh->fontSize = 48;
    mesh->characterSize = 0.02f;
    mesh->color = {1, 0, 0, 1};
    frame();

    const bv::Image shot = screenshot();
    const bv::Vec3 at = camera->worldToScreenPoint({3, 0, 0});
    const bv::Vec2 size = mesh->printedSize() * 0.5f; // generous: a quarter of the text block
    const bv::Rect around{at.x - size.x / 2, Height - at.y - size.y / 2, size.x, size.y};
    EXPECT_GT(countNear(shot, around, 255, 0, 0, 60), 50);
    EXPECT_EQ(countNear(shot, {0, 0, Width / 2.0f, Height}, 255, 0, 0, 60), 0)
        << "nothing on the left half of the screen";

    // The camera at z = -10 looks towards larger z. With x and y at 0, a projection that ignored
    // the sign of the depth would put the text in the middle of the picture, so the whole picture
    // is searched.
    sign->transform().setPosition({0, 0, -20}); // behind the camera: not drawn at all
    frame();
    EXPECT_EQ(countNear(screenshot(), {0, 0, Width, Height}, 255, 0, 0, 60), 0);
}

} // namespace
} // namespace bvtest
