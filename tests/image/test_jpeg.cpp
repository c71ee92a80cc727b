/*
 * Encodes one generated page as baseline, progressive, grey and CMYK JPEG and checks that each
 * decodes to three-channel RGB close to the source. An average over the picture catches wrong
 * layouts, and two single pixels catch lost colours.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/image/ImageCodec.h"
#include "tests/image/TestImages.h"

using namespace bv;
using bvtest::JpegLayout;

namespace {

// Mean absolute difference over the colour channels; JPEG is lossy, a wrong layout is not subtle.
double meanError(const Image& a, const Image& b, bool greyOfFirst) {
    // A grey file was made from the source's first channel, so all three decoded channels are
    // compared with that one. The images must be equal in size.
    double sum = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(a.pixel(x, y)[c] - b.pixel(x, y)[greyOfFirst ? 0 : c]);
    return sum / (3.0 * a.width * a.height);
}

} // namespace

TEST(JpegTest, DecodesEveryLayoutToRgb) {
    Image source = bvtest::makePage(301, 203, 3, 5);
    struct Case {
        const char* name;
        JpegLayout layout;
        bool progressive;
    };
    const Case cases[] = {
        {"baseline colour", JpegLayout::Colour, false},
        {"progressive colour", JpegLayout::Colour, true},
        {"grey", JpegLayout::Grey, false},
        {"adobe cmyk", JpegLayout::AdobeCmyk, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = bvtest::encodeJpeg(source, c.layout, c.progressive);
        Image image;
        ASSERT_TRUE(decodeImage(file, image));
        EXPECT_EQ(image.width, 301);
        EXPECT_EQ(image.height, 203);
        ASSERT_EQ(image.channels, 3);
        ASSERT_TRUE(image.valid());
        bool grey = c.layout == JpegLayout::Grey;
        EXPECT_LT(meanError(image, source, grey), 4.0);
        // paper stays paper and a coloured disc keeps its colour
        EXPECT_GT(image.pixel(0, 0)[0], 230);
        // This pixel lies 30 from the third disc's centre (180, 101), inside its radius of 50 and
        // clear of outlines. Its green is about 200; the grey case compares with red, about 230.
        EXPECT_NEAR(image.pixel(150, 101)[1], source.pixel(150, 101)[grey ? 0 : 1], 20);
    }
}
