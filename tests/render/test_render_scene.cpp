// Drawing scenes headless and reading back what landed on the screen.
#include "RenderFixture.h"

#include "engine/image/ImageCodec.h"
#include "engine/render/Light.h"
#include "engine/render/Texture2D.h"

using namespace bv;
using namespace bvtest;

TEST_F(RenderTest, ColoredCubeBeforeCameraFillsTheMiddle) {
    addCamera();
    addObject("Cube", Mesh::cube(), colorMaterial({1, 0, 0, 1}));
    Image img = frame();
    ASSERT_EQ(img.width, Width);
    ASSERT_EQ(img.height, Height);
    // the front face (0.5 from the centre, 4.5 away) spans about 11.5 pixels each side
    EXPECT_EQ(at(img, 80, 60), (Rgb{255, 0, 0}));
    // Nine pixels is inside the 11.5 pixel half-width and fourteen is outside it, so the two
    // probes bracket the edge of the cube without depending on its exact pixel.
    EXPECT_EQ(at(img, 80 - 9, 60 + 9), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(img, 80 + 14, 60), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(img, 2, 2), (Rgb{0, 0, 0}));
    EXPECT_EQ(render_->framesRendered(), 1);
}

TEST_F(RenderTest, HiddenRenderersAreNotDrawn) {
    addCamera();
    MeshRenderer* r = addObject("Cube", Mesh::cube(), colorMaterial({1, 0, 0, 1}));
    // Drawing can be stopped in two ways, by disabling the renderer or by deactivating its object.
    // Each is tried with the other left on, and the last check shows that nothing stays hidden
    // afterwards.
    r->setEnabled(false);
    EXPECT_EQ(at(frame(), 80, 60), (Rgb{0, 0, 0}));
    r->setEnabled(true);
    r->gameObject().setActive(false);
    EXPECT_EQ(at(frame(), 80, 60), (Rgb{0, 0, 0}));
    r->gameObject().setActive(true);
    EXPECT_EQ(at(frame(), 80, 60), (Rgb{255, 0, 0}));
}

TEST_F(RenderTest, BuiltinMeshesFaceOutward) {
    // each mesh seen from its front side is drawn; from behind, a quad is culled
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Vec3 cameraAt;
        // Degrees. Zero looks along +Z, a yaw of -90 looks along -X, and a pitch of 90 looks
        // straight down, so each case aims its camera back at the origin.
        Vec3 cameraEuler;
        bool visible;
    };
    const Case cases[] = {
        {"cube", Mesh::cube(), {0, 0, -5}, {0, 0, 0}, true},
        {"cube from above", Mesh::cube(), {0, 5, 0}, {90, 0, 0}, true},
        {"sphere", Mesh::sphere(), {0, 0, -5}, {0, 0, 0}, true},
        {"sphere from the side", Mesh::sphere(), {5, 0, 0}, {0, -90, 0}, true},
        {"quad", Mesh::quad(), {0, 0, -5}, {0, 0, 0}, true},
        {"quad from behind", Mesh::quad(), {0, 0, 5}, {0, 180, 0}, false},
        {"plane from above", Mesh::plane(2, 2, 2), {0, 5, 0}, {90, 0, 0}, true},
        {"plane from below", Mesh::plane(2, 2, 2), {0, -5, 0}, {-90, 0, 0}, false},
    };
    Camera* cam = addCamera();
    // Starts without a mesh; the loop assigns one per case to the same renderer, so only the mesh
    // and the camera change between frames.
    MeshRenderer* r = addObject("Thing", nullptr, colorMaterial({0, 1, 0, 1}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r->mesh = c.mesh;
        cam->transform().setPosition(c.cameraAt);
        cam->transform().setEulerAngles(c.cameraEuler);
        // A culled surface leaves the black background, which is how the two seen from behind are
        // told apart from the drawn ones.
        EXPECT_EQ(at(frame(), 80, 60), c.visible ? (Rgb{0, 255, 0}) : (Rgb{0, 0, 0}));
    }
}

TEST_F(RenderTest, StandardShaderLightsByTheDirectionalLight) {
    addCamera();
    auto m = Material::create("Standard");
    m->color = {0.5f, 0.5f, 0.5f, 1};
    addObject("Cube", Mesh::cube(), m);
    RenderSettings::ambientLight = {0.2f, 0.2f, 0.2f, 1};
    auto* lightObj = GameObject::create("Light");
    auto* light = lightObj->addComponent<Light>();
    // the camera sees the cube's -Z face
    struct Case {
        const char* name;
        Vec3 euler;
        float intensity;
        // Grey level from 0 to 255: colour times (ambient plus intensity times the cosine between
        // light and face), rounded by adding 0.5. At 60 degrees the cosine is 0.5, giving 0.5 *
        // 0.7 * 255 = 89.25, stored as 89. At 90 and 180 degrees the cosine is zero or negative
        // and adds nothing, leaving the ambient 26.
        int expected;
    };
    const Case cases[] = {
        {"shining onto the face", {0, 0, 0}, 1, int(0.5f * 1.2f * 255 + 0.5f)},
        {"grazing at 60 degrees", {0, 60, 0}, 1, int(0.5f * (0.2f + 0.5f) * 255 + 0.5f)},
        {"from the side", {0, 90, 0}, 1, int(0.5f * 0.2f * 255 + 0.5f)},
        {"from behind", {0, 180, 0}, 1, int(0.5f * 0.2f * 255 + 0.5f)},
        {"half intensity", {0, 0, 0}, 0.5f, int(0.5f * 0.7f * 255 + 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lightObj->transform().setEulerAngles(c.euler);
        light->intensity = c.intensity;
        Rgb px = at(frame(), 80, 60);
        // The tolerance of 2 absorbs rounding differences between this arithmetic and the
        // shader's.
        EXPECT_TRUE(near(px, {c.expected, c.expected, c.expected}, 2)) << px;
    }
    light->setEnabled(false);
    EXPECT_TRUE(near(at(frame(), 80, 60), {26, 26, 26}, 2)) << "ambient only";
}

TEST_F(RenderTest, CamerasDrawInDepthOrderWithTheirViewportAndMask) {
    // made first but deeper: must still draw last
    Camera* front = addCamera({0, 0, -5}, "Front");
    front->depth = 1;
    front->clearFlags = CameraClearFlags::Depth;
    // The right half of the screen, as fractions of its size. The camera centres its view in that
    // half, so its cube appears around x = 120 and not at 80.
    front->viewport = {0.5f, 0, 0.5f, 1};
    front->cullingMask = 1 << 3;
    Camera* back = addCamera({0, 0, -5}, "Back");
    back->backgroundColor = {0, 0, 1, 1};
    // The complement of the front camera's mask. Both cubes stand in the same place, so the layers
    // alone decide which camera shows which cube.
    back->cullingMask = ~(1 << 3);
    addObject("Red", Mesh::cube(), colorMaterial({1, 0, 0, 1}));
    MeshRenderer* green = addObject("Green", Mesh::cube(), colorMaterial({0, 1, 0, 1}));
    green->gameObject().setLayer(3);

    Image img = frame();
    EXPECT_EQ(at(img, 76, 60), (Rgb{255, 0, 0}));  // the back camera's cube, left of the split
    EXPECT_EQ(at(img, 120, 60), (Rgb{0, 255, 0})); // the front camera's, in its own half
    EXPECT_EQ(at(img, 150, 10), (Rgb{0, 0, 255})); // kept: the front camera clears depth only
    EXPECT_EQ(at(img, 10, 10), (Rgb{0, 0, 255}));
}

TEST_F(RenderTest, TransparentDrawsBlendedOverOpaqueWhateverTheOrder) {
    addCamera();
    auto glass = Material::create("Unlit/Transparent");
    glass->color = {1, 1, 1, 0.5f};
    // Added before the cube although it must be drawn after it. The quad is 4 units from the
    // camera and reaches about 26 pixels from the middle, well past the cube's 11.5.
    addObject("Glass", Mesh::quad(2, 2), glass, {0, 0, -1});
    addObject("Cube", Mesh::cube(), colorMaterial({1, 0, 0, 1}));
    Image img = frame();
    EXPECT_TRUE(near(at(img, 80, 60), {255, 128, 128})) << at(img, 80, 60);
    // Twenty pixels up there is glass but no cube: half white over the black background gives 128.
    EXPECT_TRUE(near(at(img, 80, 60 + 20), {128, 128, 128})) << at(img, 80, 80);
}

TEST_F(RenderTest, SkyboxShowsTheUpperHalfOfItsPictureAbove) {
    // an equirectangular sky: blue above the horizon, green below
    auto sky = std::make_shared<Texture2D>(8, 8, TextureFormat::RGB8, false);
    // Row 0 is the bottom of the texture, so rows 4 to 7 form the upper half of the sky.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            sky->setPixel(x, y, y >= 4 ? Color{0, 0, 1} : Color{0, 1, 0});
    // Without point filtering the two colours would blend near the horizon, and the exact
    // comparisons rely on unmixed texels.
    sky->setFilterMode(FilterMode::Point);
    sky->apply();
    RenderSettings::skybox = Material::create("Skybox");
    RenderSettings::skybox->mainTexture = sky;
    Camera* cam = addCamera();
    cam->clearFlags = CameraClearFlags::Skybox;
    Image img = frame();
    EXPECT_EQ(at(img, 80, 110), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(img, 80, 10), (Rgb{0, 255, 0}));
    cam->transform().setEulerAngles({-80, 0, 0}); // looking up: sky everywhere
    img = frame();
    // Pixel row 10 lies about 26 degrees below the view's centre. With the camera pitched up by 80
    // it still looks some 54 degrees above the horizon, so even the lower part of the screen is
    // blue.
    EXPECT_EQ(at(img, 80, 10), (Rgb{0, 0, 255}));
}

TEST_F(RenderTest, OutlineGlowDrawsAShellAroundTheModel) {
    addCamera();
    auto m = Material::create("Custom/testOutLineGlow");
    // Confirms that the named shader was really found, so the colours below cannot come from some
    // other shader.
    ASSERT_EQ(m->shader()->name(), "Custom/testOutLineGlow");
    m->color = {1, 0, 0, 1};
    m->setColor("_GlowColor", {0, 1, 0, 1});
    m->setFloat("_Outline", 0.2f);
    // Full ambient light shows the material's red at 255 without a light in the scene.
    RenderSettings::ambientLight = {1, 1, 1, 1};
    addObject("Dino", Mesh::cube(), m);
    Image img = frame();
    EXPECT_EQ(at(img, 80, 60), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(img, 80 + 14, 60), (Rgb{0, 255, 0})); // between the model and the shell
    // The model ends before 14 pixels and the shell before 20, so the three probes hit model,
    // shell and background in turn.
    EXPECT_EQ(at(img, 80 + 20, 60), (Rgb{0, 0, 0}));
}

TEST_F(RenderTest, ScreenshotIsAnUprightPng) {
    Camera* cam = addCamera();
    cam->orthographic = true;
    // Orthographic size is half the view's height, so the view runs from -1 to 1. The band is 0.5
    // tall and centred at 0.75, covering 0.5 to 1.
    cam->orthographicSize = 1;
    // a red band across the top quarter of the view
    addObject("Band", Mesh::quad(10, 0.5f), colorMaterial({1, 0, 0, 1}), {0, 0.75f, 0});
    engine_->step();
    std::string path = std::string(BRIMVALE_BINARY_DIR) + "/render_test_screenshot.png";
    ASSERT_TRUE(render_->saveScreenshot(path));
    Image img;
    ASSERT_TRUE(loadImageFile(path, img));
    EXPECT_EQ(img.width, Width);
    EXPECT_EQ(img.height, Height);
    // Image rows count from the top, the opposite of the at() helper used elsewhere in these
    // tests, so row 5 lies in the band and the fifth row from the end does not.
    EXPECT_EQ(img.pixel(80, 5)[0], 255); // top rows of the file: the band
    EXPECT_EQ(img.pixel(80, Height - 5)[0], 0);
    LogCapture log;
    // A path that cannot be written has to be reported by the return value and by a log line.
    EXPECT_FALSE(render_->saveScreenshot("/nonexistent-dir/x/shot.png"));
    EXPECT_FALSE(log.lines().empty());
}

TEST(WindowedRenderer, DrawsLikeHeadlessAndShowsTheFrame) {
    Engine engine;
    engine.scenes().createScene("Test");
    RenderConfig config;
    config.width = 96;
    config.height = 64;
    config.vsync = false;
    std::unique_ptr<RenderSystem> rs;
    {
        // Swallows the log lines of a failed window creation, since a machine without a display is
        // an expected case here. The inner block ends the capture before the test goes on.
        LogCapture quiet;
        rs = RenderSystem::create(config);
    }
    if (!rs)
        GTEST_SKIP() << "no display to open a window on";
    // Ownership moves to the engine and rs is empty from here on, so the test keeps the raw
    // pointer that addSubsystem returns. It stays valid as long as the engine lives.
    RenderSystem* render = engine.addSubsystem(std::move(rs));
    EXPECT_NE(render->window(), nullptr);
    EXPECT_FALSE(render->headless());
    auto* cam = GameObject::create("Cam")->addComponent<Camera>();
    cam->transform().setPosition({0, 0, -5});
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0, 0, 1, 1};
    engine.step();
    Image img;
    ASSERT_TRUE(render->readScreenImage(img));
    EXPECT_EQ(img.width, 96);
    EXPECT_EQ(img.pixel(5, 5)[2], 255);
}

TEST_F(RenderTest, BackgroundPictureFillsTheViewportBehindTheScene) {
    // the AR camera picture: bottom row red | green, top row blue | yellow
    auto picture = std::make_shared<Texture2D>(2, 2, TextureFormat::RGB8, false);
    picture->setPixel(0, 0, {1, 0, 0});
    picture->setPixel(1, 0, {0, 1, 0});
    picture->setPixel(0, 1, {0, 0, 1});
    picture->setPixel(1, 1, {1, 1, 0});
    // Keeps the four texels apart: each fills a quarter of the viewport in one flat colour, so a
    // probe near each corner reads it exactly.
    picture->setFilterMode(FilterMode::Point);
    picture->apply();
    Camera* cam = addCamera();
    cam->backgroundTexture = picture;
    addObject("Cube", Mesh::cube(), colorMaterial(Color::white()));
    Image img = frame();
    EXPECT_EQ(at(img, 10, 10), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(img, 150, 10), (Rgb{0, 255, 0}));
    EXPECT_EQ(at(img, 10, 110), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(img, 150, 110), (Rgb{255, 255, 0}));
    // The cube covers the point where the four quarters meet, and its white occurs nowhere in the
    // picture.
    EXPECT_EQ(at(img, 80, 60), (Rgb{255, 255, 255})) << "the scene in front";
}
