/*
 * Checks the image codec through its public calls, comparing decoded pixels in memory and through
 * files on disk. Round trips start from bvtest::makePage and expect the same bytes back, while
 * grey, palette and 16-bit layouts come from bvtest::encodeLayout with the expected pixel spelled
 * out. Failure cases look at what is left behind as well as at the return value: the output
 * buffer, the old file, the image and the log. The file tests share one scratch directory, wiped
 * before and after each test.
 */
#include <gtest/gtest.h>

#include <spng.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"
#include "tests/image/TestImages.h"

using namespace bv;

namespace {

// Joins `count` copies of a byte pattern, at two levels: repeat({0x40}, 6) builds one 16-bit RGB
// pixel of three 0x4040 samples, and repeating a pixel 6 times fills a 3x2 file.
std::vector<uint8_t> repeat(std::vector<uint8_t> pixel, int count) {
    std::vector<uint8_t> out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

} // namespace

TEST(ImageTest, FlipVerticalReversesRowOrder) {
    // Two pixels of three channels make a 6-byte row. Each row is filled with its own number, so
    // rows 0 1 2 must read 2 1 0 after the flip, the middle one staying in place.
    Image image(2, 3, 3);
    for (int y = 0; y < 3; ++y)
        std::fill(image.row(y), image.row(y) + 6, static_cast<uint8_t>(y));
    image.flipVertical();
    EXPECT_EQ(image.pixel(1, 0)[2], 2);
    EXPECT_EQ(image.pixel(0, 1)[0], 1);
    EXPECT_EQ(image.pixel(0, 2)[0], 0);
}

TEST(PngTest, CapturePageRoundTripIsLossless) {
    Image page = bvtest::makePage(2000, 1351, 4);
    std::vector<uint8_t> file;
    ASSERT_TRUE(encodePng(page, file));
    Image back;
    ASSERT_TRUE(decodeImage(file, back));
    EXPECT_EQ(back.width, 2000);
    EXPECT_EQ(back.height, 1351);
    EXPECT_EQ(back.channels, 4);
    EXPECT_TRUE(back.pixels == page.pixels);
}

// A caller that made room gets the picture in its own buffer; one that made too little, or left
// a previous picture in it, still gets exactly the file's pixels.
TEST(PngTest, DecodesIntoTheRoomTheCallerMade) {
    const Image page = bvtest::makePage(300, 200, 4);
    std::vector<uint8_t> file;
    ASSERT_TRUE(encodePng(page, file));
    // The picture needs 300 * 200 * 4 = 240000 bytes. A room of 244096 holds it, so the buffer
    // must not move; a room of 1000 forces a new one.
    for (size_t room : {size_t(300 * 200 * 4 + 4096), size_t(1000)}) {
        Image back;
        back.width = 7, back.height = 3, back.channels = 4;
        back.pixels.assign(7 * 3 * 4, 0xAB);
        back.pixels.reserve(room);
        // Taken after reserve(), which may itself move the buffer. It dangles once the vector
        // reallocates, so it is only compared and never read.
        const uint8_t* made = back.pixels.data();
        ASSERT_TRUE(decodeImage(file, back));
        EXPECT_EQ(back.width, 300);
        EXPECT_EQ(back.height, 200);
        EXPECT_TRUE(back.pixels == page.pixels);
        EXPECT_EQ(back.pixels.data() == made, room > back.pixels.size()) << room;
    }
}

TEST(PngTest, EverySettingRoundTripsRgbAndRgba) {
    const PngOptions settings[] = {
        {},
        {0, PngStrategy::Default, PngFilter::None},
        {9, PngStrategy::Default, PngFilter::Adaptive},
        {6, PngStrategy::Filtered, PngFilter::Sub},
        {3, PngStrategy::HuffmanOnly, PngFilter::Average},
        {1, PngStrategy::Fixed, PngFilter::Paeth},
        {1, PngStrategy::Rle, PngFilter::Up},
    };
    for (int channels : {3, 4}) {
        Image image = bvtest::makePage(67, 41, channels, 3);
        // Copied, because the array is const and the inner loop sets the compressor on each copy.
        for (PngOptions s : settings) {
            for (PngCompressor compressor : {PngCompressor::Igzip, PngCompressor::Zlib}) {
                s.compressor = compressor;
                SCOPED_TRACE("channels " + std::to_string(channels) + " level " +
                             std::to_string(s.level) + " filter " +
                             std::to_string(static_cast<int>(s.filter)) + " compressor " +
                             std::to_string(static_cast<int>(compressor)));
                std::vector<uint8_t> file;
                ASSERT_TRUE(encodePng(image, file, s));
                Image back;
                ASSERT_TRUE(decodeImage(file, back));
                EXPECT_EQ(back.channels, channels);
                EXPECT_TRUE(back.pixels == image.pixels);
            }
        }
    }
}

TEST(PngTest, ChannelsFollowTheFile) {
    spng_plte plte{};
    plte.n_entries = 2;
    plte.entries[0] = {10, 20, 30, 255};
    plte.entries[1] = {200, 100, 50, 255};
    spng_trns paletteAlpha{};
    // One alpha value for two colours: PNG lets this list be shorter than the palette, and entries
    // past its end are opaque.
    paletteAlpha.n_type3_entries = 1;
    paletteAlpha.type3_alpha[0] = 77;
    spng_trns rgbKey{};
    rgbKey.red = 10, rgbKey.green = 20, rgbKey.blue = 30;

    // One file layout and what it must decode to. The picture has 4 channels when the file has an
    // alpha channel or a transparency chunk, otherwise 3, so grey widens to three equal values.
    // `plte` and `trns` point at the locals above, or are null when the file gets no such chunk.
    struct Case {
        const char* name;
        uint8_t colourType, depth;
        std::vector<uint8_t> pixel; // every pixel of the 3x2 file
        const spng_plte* plte;
        const spng_trns* trns;
        int channels;
        std::vector<uint8_t> expected;
    };
    // 16-bit samples use equal bytes so the expected 8-bit value does not depend on rounding
    const Case cases[] = {
        {"grey", 0, 8, {0x80}, nullptr, nullptr, 3, {128, 128, 128}},
        {"grey 16-bit", 0, 16, {0x80, 0x80}, nullptr, nullptr, 3, {128, 128, 128}},
        {"grey and alpha", 4, 8, {0x80, 0x40}, nullptr, nullptr, 4, {128, 128, 128, 64}},
        {"palette", 3, 8, {1}, &plte, nullptr, 3, {200, 100, 50}},
        {"palette with transparency", 3, 8, {0}, &plte, &paletteAlpha, 4, {10, 20, 30, 77}},
        {"rgb with colour key", 2, 8, {10, 20, 30}, nullptr, &rgbKey, 4, {10, 20, 30, 0}},
        {"rgb 16-bit", 2, 16, repeat({0x40}, 6), nullptr, nullptr, 3, {64, 64, 64}},
        {"rgba 16-bit", 6, 16, repeat({0x20}, 8), nullptr, nullptr, 4, {32, 32, 32, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file =
            bvtest::encodeLayout(3, 2, c.colourType, c.depth, repeat(c.pixel, 6), c.plte, c.trns);
        Image image;
        ASSERT_TRUE(decodeImage(file, image));
        EXPECT_EQ(image.channels, c.channels);
        // All six pixels are alike, so only the last one, column 2 of row 1, is compared.
        EXPECT_EQ(std::vector<uint8_t>(image.pixel(2, 1), image.pixel(2, 1) + c.channels),
                  c.expected);
    }
}

TEST(PngTest, EncodeRefusesAnImageThatDoesNotMatchItsBuffer) {
    Image shortBuffer(4, 4, 4);
    shortBuffer.pixels.resize(10);
    Image twoChannels;
    // This buffer does match its size, 2 * 2 * 2 = 8 bytes, so the refusal has to come from the
    // channel count. `shortBuffer` claims 64 bytes and holds 10.
    twoChannels.width = twoChannels.height = twoChannels.channels = 2;
    twoChannels.pixels.resize(8);
    for (const Image& image : {shortBuffer, twoChannels, Image()}) {
        LogCapture log;
        std::vector<uint8_t> out = {1, 2, 3};
        EXPECT_FALSE(encodePng(image, out));
        EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(BRIMVALE_BINARY_DIR) / "test-image-files";
        // A run that died before TearDown leaves its files here, and they would upset the test
        // that counts directory entries.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(ImageFileTest, SaveThenLoadReplacesTheOldFile) {
    Image first = bvtest::makePage(40, 30, 4, 1);
    Image second = bvtest::makePage(50, 20, 3, 2);
    ASSERT_TRUE(savePngFile(path("dino_7.png"), first));
    ASSERT_TRUE(savePngFile(path("dino_7.png"), second));
    Image back;
    ASSERT_TRUE(loadImageFile(path("dino_7.png"), back));
    EXPECT_EQ(back.width, 50);
    EXPECT_TRUE(back.pixels == second.pixels);
    // The default-constructed `{}` is the end iterator, so this counts the entries; a temporary
    // file left by saving would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1); // no leftovers
}

TEST_F(ImageFileTest, FailedSaveKeepsTheOldFile) {
    Image first = bvtest::makePage(40, 30, 4, 1);
    ASSERT_TRUE(savePngFile(path("dino_3.png"), first));
    LogCapture log;
    Image broken(4, 4, 4);
    // A 4x4 picture without pixels fails in encoding, whereas the save into `missing` has a good
    // picture but no directory to write to.
    broken.pixels.clear();
    EXPECT_FALSE(savePngFile(path("dino_3.png"), broken));
    EXPECT_FALSE(savePngFile(path("missing/dino_3.png"), first));
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.containsSubstring("missing/dino_3.png"));
    Image back;
    ASSERT_TRUE(loadImageFile(path("dino_3.png"), back));
    EXPECT_TRUE(back.pixels == first.pixels);
}

TEST_F(ImageFileTest, UnreadableFilesReturnFalseWithTheirName) {
    // Each unnamed stream closes at the end of its statement, so the files are complete before
    // they are loaded.
    std::ofstream(path("empty.png"));
    std::ofstream(path("notes.png")) << "this is not a picture";
    std::filesystem::create_directory(path("folder.png"));
    for (const char* name : {"absent.png", "empty.png", "notes.png", "folder.png"}) {
        SCOPED_TRACE(name);
        LogCapture log;
        // Starts out filled, so that empty() below proves the failed load cleared it.
        Image image = bvtest::makePage(4, 4, 3);
        EXPECT_FALSE(loadImageFile(path(name), image));
        EXPECT_TRUE(image.empty());
        ASSERT_EQ(log.lines().size(), 1u);
        // With a start position of 0, rfind can match only at the beginning, which makes this a
        // prefix test.
        EXPECT_EQ(log.lines()[0].rfind("Cannot load image " + path(name) + ": ", 0), 0u)
            << log.lines()[0];
    }
}
