// Texture pixels: row order, PNG in and out, reading the screen and render textures.
#include "RenderFixture.h"

#include "engine/image/ImageCodec.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"

using namespace bv;
using namespace bvtest;

namespace {

// A 3 x 2 picture with its top-left pixel red and its bottom-right blue (rows of a Texture2D
// run from the bottom).
std::shared_ptr<Texture2D> marked(TextureFormat format = TextureFormat::RGBA8) {
    // The four pixels left unset stay zero, transparent black in RGBA8, and the round trip relies
    // on that.
    auto t = std::make_shared<Texture2D>(3, 2, format, false);
    t->setPixel(0, 1, {1, 0, 0, 1});
    t->setPixel(2, 0, {0, 0, 1, 1});
    return t;
}

} // namespace

TEST(Texture2D, PngRoundTripKeepsThePictureUpright) {
    // Both formats are run because the PNG has to keep the channel count: three channels must come
    // back as RGB8, not widened to RGBA8.
    for (TextureFormat f : {TextureFormat::RGBA8, TextureFormat::RGB8}) {
        auto t = marked(f);
        std::vector<uint8_t> png = t->encodeToPNG();
        ASSERT_FALSE(png.empty());
        Image img;
        ASSERT_TRUE(decodeImage(png, img));
        EXPECT_EQ(img.channels, f == TextureFormat::RGB8 ? 3 : 4);
        // Image rows run from the top, so texture pixel (0, 1) becomes file pixel (0, 0) and (2,
        // 0) becomes (2, 1).
        EXPECT_EQ(img.pixel(0, 0)[0], 255) << "top-left of the file is the top-left pixel";
        EXPECT_EQ(img.pixel(2, 1)[2], 255);

        // Begins at another size, so the checks show that loading replaces both the dimensions and
        // the format.
        Texture2D back(1, 1);
        ASSERT_TRUE(back.loadImage(png));
        EXPECT_EQ(back.width(), 3);
        EXPECT_EQ(back.height(), 2);
        EXPECT_EQ(back.format(), f);
        EXPECT_EQ(back.getPixel32(0, 1), (Color32{255, 0, 0, 255}));
        EXPECT_EQ(back.getPixel32(2, 0), (Color32{0, 0, 255, 255}));
        // An unset pixel. RGB8 stores no alpha and reads back as opaque, while RGBA8 keeps its
        // zero.
        EXPECT_EQ(back.getPixel32(1, 1),
                  (Color32{0, 0, 0, uint8_t(f == TextureFormat::RGB8 ? 255 : 0)}));
    }
}

TEST(Texture2D, LoadImageFailureLeavesTheTextureAlone) {
    std::vector<uint8_t> png = marked()->encodeToPNG();
    // From no bytes at all to data that starts like a real picture and then stops, so failures
    // both at recognising the format and later in decoding are covered.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty", {}},
        {"not a picture", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"truncated PNG", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"JPEG signature only", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}},
    };
    for (auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // A new texture for each case, so damage done by one failed load cannot hide in the next.
        auto t = marked();
        LogCapture log;
        EXPECT_FALSE(t->loadImage(bytes));
        EXPECT_FALSE(log.lines().empty());
        EXPECT_EQ(t->width(), 3);
        EXPECT_EQ(t->height(), 2);
        EXPECT_TRUE(t->isReadable());
        EXPECT_EQ(t->getPixel32(0, 1), (Color32{255, 0, 0, 255}));
    }
}

TEST(Texture2D, NotReadableRefusesPixelAccessButKeepsDataForTheUpload) {
    auto t = marked();
    // The second argument gives up pixel access. The flag takes effect at once, whereas the memory
    // can only go once an upload has taken place.
    t->apply(true, true); // no renderer: nothing uploaded yet
    EXPECT_FALSE(t->isReadable());
    EXPECT_GT(t->cpuBytes(), 0u) << "released only once uploaded";
    LogCapture log;
    EXPECT_TRUE(t->encodeToPNG().empty());
    EXPECT_TRUE(t->rawPixels().empty());
    // Six colours are exactly right for 3 x 2, so the refusal comes from the texture not being
    // readable and not from a wrong count.
    EXPECT_FALSE(t->setPixels32(std::vector<Color32>(6)));
    EXPECT_FALSE(log.lines().empty());
}

TEST(Texture2D, BadSizesAreRefused) {
    Texture2D t(4, 4);
    LogCapture log;
    // Zero and far too large are both rejected, and the width check afterwards shows that a
    // rejected size leaves the old one in place.
    EXPECT_FALSE(t.reinitialize(0, 10, TextureFormat::RGBA8, false));
    EXPECT_FALSE(t.reinitialize(100000, 10, TextureFormat::RGBA8, false));
    EXPECT_EQ(t.width(), 4);
    // A 4 x 4 texture needs 16 colours, or 64 bytes in RGBA8; short data is refused as a whole and
    // not copied in part.
    EXPECT_FALSE(t.setPixels32(std::vector<Color32>(3)));
    EXPECT_FALSE(t.loadRawTextureData(std::vector<uint8_t>(5)));
    EXPECT_EQ(Texture2D(0, 0).width(), 1) << "an impossible size falls back to 1 x 1";
}

TEST(Texture2D, ShrinkToFitHalvesUntilNoSideIsAboveTheLimit) {
    struct Case {
        int width, height, maxSide, wantWidth, wantHeight;
    };
    // Sides are halved together, rounding down and never going below 1, until the longer one fits.
    // With a limit of 400, 2000 x 1351 goes to 1000 x 675, 500 x 337 and then 250 x 168. The 1 x 9
    // case goes to 1 x 4 and then 1 x 2.
    const Case cases[] = {
        {2000, 1351, 1024, 1000, 675},  // a coloring for the park: halved once, odd row left out
        {2000, 1351, 400, 250, 168},    // halved three times
        {2000, 1351, 2000, 2000, 1351}, // fits already
        {1, 9, 2, 1, 2},                // a side at 1 stays 1
    };
    for (const Case& c : cases) {
        Texture2D t(c.width, c.height, TextureFormat::RGB8, true);
        EXPECT_TRUE(t.shrinkToFit(c.maxSide));
        EXPECT_EQ(t.width(), c.wantWidth) << c.width << "x" << c.height << " to " << c.maxSide;
        EXPECT_EQ(t.height(), c.wantHeight) << c.width << "x" << c.height << " to " << c.maxSide;
        EXPECT_EQ(t.rawPixels().size(), size_t(c.wantWidth) * c.wantHeight * 3);
        // Counts the memory really held, which would reveal an old full-size buffer kept next to
        // the small one.
        EXPECT_EQ(t.cpuBytes(), size_t(c.wantWidth) * c.wantHeight * 3) << "no full-size buffer";
    }
    // each pixel is the rounded mean of its 2 x 2 block, as the first mipmap level
    Texture2D t(4, 2, TextureFormat::RGBA8, false);
    t.setPixel(0, 0, {1, 0, 0, 1});
    t.setPixel(1, 1, {1, 0, 0, 1});
    t.setPixel(3, 0, {0, 0, 1, 1});
    ASSERT_TRUE(t.shrinkToFit(2));
    EXPECT_EQ(t.width(), 2);
    EXPECT_EQ(t.height(), 1);
    // Two of the block's four pixels are red, so red and alpha both average 510 / 4 = 127.5 and
    // round up to 128. The other block has one blue pixel: 255 / 4 = 63.75, giving 64.
    EXPECT_EQ(t.getPixel32(0, 0), (Color32{128, 0, 0, 128}));
    EXPECT_EQ(t.getPixel32(1, 0), (Color32{0, 0, 64, 64}));

    auto released = marked();
    released->apply(true, true);
    EXPECT_FALSE(released->shrinkToFit(1)) << "no pixels left to halve";
    // No number of halvings can bring a side to 0, so this limit is refused.
    EXPECT_FALSE(marked()->shrinkToFit(0));
}

namespace {

// Hides `hide`, then grabs the screen at the end of the same frame, as the capture does.
class Grabber : public Component {
public:
    // Not owned. It must be set before the component starts, because the routine uses it without a
    // null check.
    GameObject* hide = nullptr;
    // Stays empty if the screen could not be read, which the test takes as failure.
    std::shared_ptr<Texture2D> grabbed;
    long long grabFrame = -1;

    void start() override { startRoutine(grab()); }
    // A coroutine: the part before co_await runs when the component starts, ahead of that frame's
    // drawing, and the rest resumes after it. Reading before the wait would miss the frame in
    // which the object is hidden.
    Routine grab() {
        hide->setActive(false);
        co_await EndOfFrame{};
        auto tex = std::make_shared<Texture2D>(Screen::width(), Screen::height(),
                                               TextureFormat::RGB8, false);
        if (tex->readPixels({0, 0, float(Screen::width()), float(Screen::height())}, 0, 0)) {
            tex->apply();
            grabbed = tex;
            // Recorded so the test can tell that the grab finished within the same step and not
            // one frame later.
            grabFrame = Engine::current().frameCount();
        }
    }
};

} // namespace

TEST_F(RenderTest, EndOfFrameReadHoldsTheFrameJustDrawn) {
    Camera* cam = addCamera();
    cam->orthographic = true;
    // The view runs from -1 to 1 over the screen's height, 60 pixels to the unit. The green strip
    // covers 0.75 to 0.95, which is about rows 105 to 117.
    cam->orthographicSize = 1;
    cam->backgroundColor = {0, 0, 0.5f, 1};
    MeshRenderer* dino = addObject("Dino", Mesh::cube(0.5f), colorMaterial({1, 0, 0, 1}));
    addObject("Top", Mesh::quad(10, 0.2f), colorMaterial({0, 1, 0, 1}), {0, 0.85f, 0});
    // Shows the red cube in the middle first, so its absence from the grabbed picture is due to
    // the hiding.
    EXPECT_EQ(at(frame(), 80, 60), (Rgb{255, 0, 0}));

    auto* g = GameObject::create("Grabber")->addComponent<Grabber>();
    // Set after addComponent but before step(), where start() runs.
    g->hide = &dino->gameObject();
    engine_->step();
    ASSERT_TRUE(g->grabbed);
    EXPECT_EQ(g->grabFrame, engine_->frameCount());
    const Texture2D& t = *g->grabbed;
    EXPECT_EQ(t.width(), Width);
    EXPECT_EQ(t.height(), Height);
    // The background's 0.5 blue is stored as 128.
    EXPECT_EQ(t.getPixel32(80, 60), (Color32{0, 0, 128, 255})) << "hidden in the grabbed frame";
    EXPECT_EQ(t.getPixel32(80, Height - 4), (Color32{0, 255, 0, 255})) << "row 0 is the bottom";
    EXPECT_EQ(t.getPixel32(80, 3), (Color32{0, 0, 128, 255}));
}

TEST_F(RenderTest, ReadPixelsCopiesOnlyWhatBothPicturesHold) {
    Camera* cam = addCamera();
    cam->backgroundColor = {1, 1, 1, 1};
    engine_->step();
    struct Case {
        const char* name;
        Rect source;
        int destX, destY;
        // The box of texture pixels that should turn white; the rest of the 8 x 8 must keep its
        // transparent black.
        int expectWhiteX0, expectWhiteY0, expectWhiteX1, expectWhiteY1; // inclusive-exclusive
    };
    // A source hanging over the bottom-left also shifts the target: with x from -3, the first
    // three columns do not exist, so the first real one lands at column 3, and likewise row 2. At
    // the top-right only 2 columns and 1 row exist, giving 1 to 3 by 1 to 2.
    const Case cases[] = {
        {"inside", {10, 10, 4, 4}, 2, 2, 2, 2, 6, 6},
        {"past the screen's bottom-left", {-3, -2, 6, 6}, 0, 0, 3, 2, 6, 6},
        {"past the texture's top-right", {0, 0, 20, 20}, 6, 5, 6, 5, 8, 8},
        {"past the screen's top-right", {Width - 2.0f, Height - 1.0f, 6, 6}, 1, 1, 1, 1, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Texture2D t(8, 8, TextureFormat::RGBA8, false); // transparent black
        // A partly outside rectangle still counts as success; only the overlap is copied.
        ASSERT_TRUE(render_->readScreen(t, c.source, c.destX, c.destY));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Every pixel is checked, so a copy that writes too much fails just as one that
                // writes too little.
                bool inside = x >= c.expectWhiteX0 && x < c.expectWhiteX1 && y >= c.expectWhiteY0 &&
                              y < c.expectWhiteY1;
                EXPECT_EQ(t.getPixel32(x, y).r, inside ? 255 : 0) << x << "," << y;
            }
    }
}

TEST_F(RenderTest, CameraRendersIntoATextureShownOnAPlane) {
    auto rt = std::make_shared<RenderTexture>(64, 32);
    Camera* holo = addCamera({0, 0, -5}, "Hologram Camera");
    holo->gameObject().setTag("Untagged");
    holo->targetTexture = rt;
    holo->backgroundColor = {0, 0, 1, 1};
    holo->cullingMask = 1 << 4;
    MeshRenderer* dino = addObject("Dino", Mesh::cube(2), colorMaterial({1, 0, 0, 1}));
    dino->gameObject().setLayer(4);

    Camera* main = addCamera({0, 0, -5});
    // The main camera cannot see the cube's layer, so red at the centre of the screen can only
    // have come through the texture.
    main->cullingMask = ~(1 << 4);
    auto screen = Material::create("Unlit/Texture");
    screen->mainTexture = rt;
    // Four by two matches the 64 x 32 target's shape, so the picture is not stretched.
    addObject("Plane", Mesh::quad(4, 2), screen, {0, 0, 0});

    Image img = frame();
    EXPECT_EQ(at(img, 80, 60), (Rgb{255, 0, 0})) << "the dinosaur, through the texture";
    // The plane reaches about 41 pixels to each side. The cube fills only about 9 of them, so at
    // 25 the plane shows the target's blue.
    EXPECT_EQ(at(img, 80 + 25, 60), (Rgb{0, 0, 255})) << "the hologram camera's background";
    EXPECT_EQ(at(img, 5, 5), (Rgb{0, 0, 0}));

    // the target's own pixels, and projection in the target's size
    Vec3 p = holo->worldToScreenPoint({0, 0, 0});
    // Half of 64 and of 32: a camera with a target projects into that target's pixels and not the
    // screen's.
    EXPECT_NEAR(p.x, 32, 1e-3f);
    EXPECT_NEAR(p.y, 16, 1e-3f);
    Texture2D t(64, 32, TextureFormat::RGBA8, false);
    // Makes readPixels take from this target instead of the screen. The setting is static, so it
    // is put back to null straight after the read.
    RenderTexture::setActive(rt.get());
    ASSERT_TRUE(t.readPixels({0, 0, 64, 32}, 0, 0));
    RenderTexture::setActive(nullptr);
    EXPECT_EQ(t.getPixel32(32, 16), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(t.getPixel32(2, 2), (Color32{0, 0, 255, 255}));
}

TEST_F(RenderTest, NotReadableTextureReleasesItsPixelsAndStillDraws) {
    addCamera();
    auto tex = std::make_shared<Texture2D>(64, 64, TextureFormat::RGBA8, true);
    std::vector<Color32> px(64 * 64, Color32{0, 200, 0, 255});
    ASSERT_TRUE(tex->setPixels32(px));
    tex->apply(true, true);
    // The fixture has a renderer, so apply uploads at once and the pixels are released
    // immediately, unlike the earlier test that runs without one.
    EXPECT_EQ(tex->cpuBytes(), 0u);
    auto m = Material::create("Unlit/Texture");
    m->mainTexture = tex;
    addObject("Quad", Mesh::quad(), m);
    EXPECT_EQ(at(frame(), 80, 60), (Rgb{0, 200, 0}));
}

TEST_F(RenderTest, DeferredPictureIsReadTheFrameAfterItsFirstDrawOrNeverWhenReplaced) {
    addCamera();
    int loads = 0;
    // Makes a texture that knows its size but gets its pixels from a callback run later. The
    // colour is captured by value because the callback outlives this call; the counter is captured
    // by reference and belongs to the test.
    auto deferred = [&loads](Color32 c) {
        auto tex = std::make_shared<Texture2D>(1, 1);
        tex->deferLoad(64, 32, [&loads, c](Texture2D& t) {
            ++loads;
            // The callback has to fill the texture itself and return true for success. It asks for
            // the same 64 x 32 that was announced, so the size does not change on arrival.
            t.reinitialize(64, 32, TextureFormat::RGBA8, true);
            t.setPixels32(std::vector<Color32>(64 * 32, c));
            t.apply(true, true);
            return true;
        });
        return tex;
    };
    auto green = deferred({0, 200, 0, 255});
    EXPECT_EQ(green->width(), 64) << "the size before the pixels";
    EXPECT_FALSE(green->isReadable());
    EXPECT_EQ(green->cpuBytes(), 0u);
    auto m = Material::create("Unlit/Texture");
    m->mainTexture = green;
    addObject("Quad", Mesh::quad(), m);
    EXPECT_EQ(at(frame(), 80, 60), (Rgb{255, 255, 255})) << "white on its first frame";
    // The first draw only marks the picture as wanted; the read happens ahead of the following
    // frame.
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(at(frame(), 80, 60), (Rgb{0, 200, 0})) << "read before the next";
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(green->isDeferred());

    // drawn once, then replaced and gone before the next frame: never read
    auto red = deferred({200, 0, 0, 255});
    m->mainTexture = red;
    frame();
    m->mainTexture = green;
    // The material has already let go of it, so this drops the test's last reference. The count
    // staying at 1 shows that the pending read was abandoned.
    red.reset();
    EXPECT_EQ(at(frame(), 80, 60), (Rgb{0, 200, 0}));
    EXPECT_EQ(loads, 1);

    // prepared at once when asked, once; a failing read leaves it white with a line
    auto blue = deferred({0, 0, 200, 255});
    EXPECT_TRUE(blue->prepare());
    // The second call succeeds without running the callback again, so the count rises by one and
    // not two.
    EXPECT_TRUE(blue->prepare());
    EXPECT_EQ(loads, 2);
    auto broken = std::make_shared<Texture2D>(1, 1);
    broken->deferLoad(8, 8, [](Texture2D&) { return false; });
    LogCapture log;
    EXPECT_FALSE(broken->prepare());
    EXPECT_FALSE(log.lines().empty());
    m->mainTexture = broken;
    // A failed read does not stop the draw: the quad keeps the same white as a picture still
    // waiting.
    EXPECT_EQ(at(frame(), 80, 60), (Rgb{255, 255, 255}));
}

TEST_F(RenderTest, TextureOffsetAndScaleMoveTheMainTexture) {
    addCamera();
    // left half red, right half blue
    auto tex = std::make_shared<Texture2D>(2, 1, TextureFormat::RGB8, false);
    tex->setPixel(0, 0, {1, 0, 0});
    tex->setPixel(1, 0, {0, 0, 1});
    tex->setFilterMode(FilterMode::Point);
    tex->apply();
    auto m = Material::create("Unlit/Texture");
    m->mainTexture = tex;
    addObject("Quad", Mesh::quad(2, 2), m);
    Image img = frame();
    // The quad reaches about 21 pixels from the middle, so probes 8 to either side fall near u =
    // 0.32 and 0.70, one in each half.
    EXPECT_EQ(at(img, 80 - 8, 60), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(img, 80 + 8, 60), (Rgb{0, 0, 255}));
    // Adding 0.5 turns 0.32 into 0.82, which is blue, and 0.70 into 1.20, which repeats as 0.20
    // and is red.
    m->mainTextureOffset = {0.5f, 0}; // wraps: the halves swap
    img = frame();
    EXPECT_EQ(at(img, 80 - 8, 60), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(img, 80 + 8, 60), (Rgb{255, 0, 0}));
    // Cleared so that the scale is tested alone. Halving u turns 0.70 into 0.35, which lies in the
    // red half.
    m->mainTextureOffset = {0, 0};
    m->mainTextureScale = {0.5f, 1}; // only the left half, stretched
    img = frame();
    EXPECT_EQ(at(img, 80 + 8, 60), (Rgb{255, 0, 0}));
}
