// Mipmap levels made on the CPU for the loaded colorings: the right sizes and means, dropped
// whenever the pixels change, and complete for the GPU once uploaded.

#include "tests/render/RenderFixture.h"

#include <gtest/gtest.h>

#include <random>

#include "engine/render/Texture2D.h"

namespace bvtest {
namespace {

using bv::Texture2D;
using bv::TextureFormat;

// The same seed gives the same bytes, so a failure repeats. The last constructor argument asks for
// mipmaps; buildMipmaps() refuses a texture made without it.
std::shared_ptr<Texture2D> noise(int w, int h, TextureFormat format, uint32_t seed) {
    auto t = std::make_shared<Texture2D>(w, h, format, true);
    std::mt19937 rng(seed);
    auto px = t->rawPixels();
    for (auto& b : px)
        b = uint8_t(rng());
    return t;
}

// The rounded mean of the (up to) 2 x 2 block of the level above that each pixel stands for.
std::vector<uint8_t> halved(std::span<const uint8_t> src, int w, int h, int bpp) {
    // Sides halve rounding down but stop at 1: 37 x 21 gives 18 x 10, and 1 x 9 gives 1 x 4.
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    std::vector<uint8_t> out(size_t(nw) * nh * bpp);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x)
            for (int c = 0; c < bpp; ++c) {
                int sum = 0, n = 0;
                // The limits at h and w matter only for a one-pixel side, where the block shrinks
                // to two pixels or one. A longer odd side loses its last row or column instead: at
                // w = 37, x ends at 17 and column 36 is never read.
                for (int yy = 2 * y; yy < std::min(h, 2 * y + 2); ++yy)
                    for (int xx = 2 * x; xx < std::min(w, 2 * x + 2); ++xx, ++n)
                        sum += src[(size_t(yy) * w + xx) * bpp + c];
                // Adding n / 2 rounds halves up: a sum of 10 over four pixels gives (10 + 2) / 4 =
                // 3.
                out[(size_t(y) * nw + x) * bpp + c] = uint8_t((sum + n / 2) / n);
            }
    return out;
}

// Each expected level is made from the expected level before it, not from the texture's, so a
// wrong level cannot excuse the ones below it.
TEST(CpuMipmaps, EveryLevelIsTheRoundedMeanOfTheOneAbove) {
    struct Case {
        int w, h;
        TextureFormat format;
    };
    // odd sides, one-pixel sides, and widths that leave a tail after the four-pixel steps
    const Case cases[] = {{37, 21, TextureFormat::RGBA8}, {203, 77, TextureFormat::RGBA8},
                          {1, 9, TextureFormat::RGBA8},   {6, 1, TextureFormat::RGBA8},
                          {6, 5, TextureFormat::RGB8},    {5, 3, TextureFormat::Alpha8}};
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        auto t = noise(c.w, c.h, c.format, seed++);
        ASSERT_TRUE(t->buildMipmaps());
        const int bpp = Texture2D::bytesPerPixel(c.format);
        std::vector<uint8_t> expected(t->cpuLevel(0).begin(), t->cpuLevel(0).end());
        int w = c.w, h = c.h;
        for (int level = 1; level < t->mipmapCount(); ++level) {
            expected = halved(expected, w, h, bpp);
            // Halved only after the call above, which needs the size of the source level. 37 x 21
            // runs through 18 x 10, 9 x 5, 4 x 2 and 2 x 1 to 1 x 1.
            w = std::max(1, w / 2), h = std::max(1, h / 2);
            auto got = t->cpuLevel(level);
            // Must stop the test on a mismatch: std::equal below reads got.size() bytes of
            // expected without a bound of its own.
            ASSERT_EQ(got.size(), expected.size()) << "level " << level;
            EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin())) << "level " << level;
        }
        EXPECT_EQ(w * h, 1) << "the last level is 1 x 1";
        EXPECT_TRUE(t->cpuLevel(t->mipmapCount()).empty());
    }
    Texture2D flat(4, 4, TextureFormat::RGBA8, false);
    EXPECT_FALSE(flat.buildMipmaps()) << "a texture without mipmaps has no levels to make";
}

// Levels must go even when the change keeps the 8 x 6 size and the format, or touches a single
// byte.
TEST(CpuMipmaps, ChangingThePixelsDropsTheLevels) {
    const std::pair<const char*, std::function<void(Texture2D&)>> changes[] = {
        {"setPixel", [](Texture2D& t) { t.setPixel(1, 1, bv::Color::white()); }},
        {"rawPixels", [](Texture2D& t) { t.rawPixels()[0] = 7; }},
        {"setPixels32",
         [](Texture2D& t) { t.setPixels32(std::vector<bv::Color32>(size_t(8 * 6))); }},
        {"loadRawTextureData",
         [](Texture2D& t) { t.loadRawTextureData(std::vector<uint8_t>(size_t(8 * 6 * 4))); }},
        {"fromImage", [](Texture2D& t) { t.fromImage(bv::Image(8, 6, 4)); }},
        {"reinitialize", [](Texture2D& t) { t.reinitialize(8, 6, TextureFormat::RGBA8, true); }},
    };
    for (const auto& [name, change] : changes) {
        // A fresh texture for each change, since the one before has already lost its levels.
        auto t = noise(8, 6, TextureFormat::RGBA8, 3);
        ASSERT_TRUE(t->buildMipmaps());
        change(*t);
        EXPECT_FALSE(t->hasCpuMipmaps()) << name;
    }
}

TEST_F(RenderTest, CpuLevelsDrawFarAwayLikeTheDriversOwn) {
    addCamera();
    // one-pixel red and blue stripes: any level but the first is purple
    auto stripes = [](bool cpuLevels) {
        auto t = std::make_shared<Texture2D>(250, 170, TextureFormat::RGBA8, true);
        std::vector<bv::Color32> px(size_t(250 * 170));
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = (i % 250) % 2 ? bv::Color32{0, 0, 255, 255} : bv::Color32{255, 0, 0, 255};
        // Each 2 x 2 block holds two red and two blue texels, so level 1 has (510 + 2) / 4 = 128
        // in both channels.
        t->setPixels32(px);
        if (cpuLevels) {
            EXPECT_TRUE(t->buildMipmaps());
        }
        // Levels have to be built before this call, which lets the CPU pixels go.
        t->apply(true, true);
        EXPECT_EQ(t->cpuBytes(), 0u) << "the CPU copies, levels too, go after the upload";
        return t;
    };
    for (bool cpuLevels : {true, false}) {
        SCOPED_TRACE(cpuLevels ? "CPU levels" : "driver's levels");
        auto m = bv::Material::create("Unlit/Texture");
        m->mainTexture = stripes(cpuLevels);
        // about 40 x 27 screen pixels for 250 x 170 texels
        auto* r = addObject("Far", bv::Mesh::quad(1.25f, 0.85f), m, {0, 0, 0});
        bv::Image img = frame();
        // About six texels fall on one screen pixel, so sampling the first level alone would show
        // red or blue here.
        EXPECT_TRUE(near(at(img, 80, 60), Rgb{128, 0, 128}, 12)) << at(img, 80, 60);
        // Both quads stand in the same place; hiding this one leaves the next pass to draw only
        // its own.
        r->gameObject().setActive(false);
    }
}

} // namespace
} // namespace bvtest
