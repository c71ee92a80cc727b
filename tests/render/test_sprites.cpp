// Screen-space overlay passes: quads in pixels from the bottom-left, clips, glyph-style textures.
#include "RenderFixture.h"

#include "engine/render/SpriteBatch.h"
#include "engine/render/Texture2D.h"

using namespace bv;
using namespace bvtest;

TEST_F(RenderTest, OverlaysDrawOverTheCamerasInTheirOrder) {
    addCamera();
    addObject("Cube", Mesh::cube(), colorMaterial({1, 0, 0, 1}));
    // Filled by reference from the overlay callbacks, which run inside frame() and not when they
    // are added.
    std::vector<int> calls;
    // added out of order: the lower order draws first, so the blue square ends on top
    render_->addOverlay(10, [&](SpriteBatch& b) {
        calls.push_back(10);
        b.fillRect({75, 55, 10, 10}, {0, 0, 1, 1});
    });
    // The returned id is the handle for removing this pass later.
    int green = render_->addOverlay(0, [&](SpriteBatch& b) {
        calls.push_back(0);
        EXPECT_EQ(b.width(), Width);
        b.fillRect({70, 50, 10, 10}, {0, 1, 0, 1});
        b.fillRect({0, 0, 4, 4}, {1, 1, 1, 0.5f}); // half transparent over black
    });
    Image img = frame();
    EXPECT_EQ(calls, (std::vector<int>{0, 10}));
    // Green covers x 70 to 80 and y 50 to 60, blue 75 to 85 and 55 to 65. This pixel is in blue,
    // the next probe only in green, and (84, 52) in neither, because it lies below blue and right
    // of green.
    EXPECT_EQ(at(img, 80, 60), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(img, 71, 51), (Rgb{0, 255, 0}));
    EXPECT_EQ(at(img, 84, 52), (Rgb{255, 0, 0})) << "the cube shows outside the squares";
    EXPECT_TRUE(near(at(img, 1, 1), {128, 128, 128})) << at(img, 1, 1);

    render_->removeOverlay(green);
    img = frame();
    // With the green pass gone the cube underneath shows again at the same pixel.
    EXPECT_EQ(at(img, 71, 51), (Rgb{255, 0, 0}));
}

TEST_F(RenderTest, ClipRectsCutQuadsAndNest) {
    render_->addOverlay(0, [](SpriteBatch& b) {
        // Rectangles are x, y, width, height, so this clip spans 10 to 60. Pushes and pops have to
        // pair up, as each pop brings back the clip that was in force before.
        b.pushClip({10, 10, 50, 50});
        b.pushClip({40, 40, 100, 100}); // intersected: 40..60
        b.fillRect({0, 0, Width, Height}, {1, 1, 1, 1});
        b.popClip();
        b.fillRect({0, 0, 20, 20}, {1, 0, 0, 1}); // only 10..20 survives
        b.popClip();
        b.fillRect({150, 110, 5, 5}, {0, 1, 0, 1}); // no clip left
    });
    Image img = frame();
    EXPECT_EQ(at(img, 50, 50), (Rgb{255, 255, 255}));
    EXPECT_EQ(at(img, 35, 50), (Rgb{0, 0, 0}));
    // Inside the second clip's own 40 to 140 but outside the first, so it would be white if the
    // inner clip replaced the outer one instead of being cut by it.
    EXPECT_EQ(at(img, 62, 50), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(img, 15, 15), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(img, 5, 5), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(img, 152, 112), (Rgb{0, 255, 0}));
}

TEST_F(RenderTest, AlphaTexturesDrawAsTintedCoverage) {
    // a 2 x 1 "glyph": left texel fully covered, right texel empty
    auto glyph = std::make_shared<Texture2D>(2, 1, TextureFormat::Alpha8, false);
    // The colour channels are black on purpose: the yellow and cyan results can only come from the
    // tint, with alpha as coverage.
    glyph->setPixel(0, 0, {0, 0, 0, 1});
    glyph->setPixel(1, 0, {0, 0, 0, 0});
    glyph->setFilterMode(FilterMode::Point);
    glyph->apply();
    auto photo = std::make_shared<Texture2D>(1, 1, TextureFormat::RGB8, false);
    photo->setPixel(0, 0, {0.2f, 0.4f, 0.6f});
    photo->apply();
    render_->addOverlay(0, [&](SpriteBatch& b) {
        b.draw(glyph.get(), {20, 20, 40, 20}, {0, 0, 1, 1}, {1, 1, 0, 1});
        // Drawn without a uv rectangle or tint, so the whole picture appears in its own colours:
        // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153.
        b.draw(photo.get(), {100, 20, 10, 10});
        // uv picks the covered texel only, stretched
        b.draw(glyph.get(), {100, 80, 20, 20}, {0, 0, 0.5f, 1}, {0, 1, 1, 1});
    });
    Image img = frame();
    EXPECT_EQ(at(img, 25, 30), (Rgb{255, 255, 0}));
    EXPECT_EQ(at(img, 55, 30), (Rgb{0, 0, 0}));
    EXPECT_TRUE(near(at(img, 105, 25), {51, 102, 153})) << at(img, 105, 25);
    // Close to the quad's top-right corner, where the empty right texel would show if the uv
    // rectangle were ignored.
    EXPECT_EQ(at(img, 118, 98), (Rgb{0, 255, 255}));
}

TEST_F(RenderTest, AFailingOverlayIsLoggedAndTheOthersStillDraw) {
    // The lower order makes this pass run first, so the exception comes before the healthy pass
    // has drawn.
    render_->addOverlay(0, [](SpriteBatch&) { throw std::runtime_error("broken pass"); });
    render_->addOverlay(1, [](SpriteBatch& b) { b.fillRect({0, 0, 10, 10}, {1, 1, 1, 1}); });
    LogCapture log;
    Image img = frame();
    EXPECT_TRUE(log.containsSubstring("broken pass"));
    EXPECT_EQ(at(img, 5, 5), (Rgb{255, 255, 255}));
}
