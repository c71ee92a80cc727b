/*
 * Encodes pictures with the project's PNG writer and reads the files back with libpng, and in
 * places with libspng and the project's own decodeImage, expecting the very same samples. Outside
 * decoders matter because a writer and a reader that share a mistake would agree with each other.
 * The tests call detail::writePng for raw samples in one to four channels and for the limit on
 * IDAT size, and encodePng for Image pictures and the row callback. The reading helpers return an
 * empty vector on failure, which cannot equal the expected pixels.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <spng.h>

#include <atomic>
#include <bit>
#include <random>

#include "engine/image/ImageCodec.h"
#include "engine/image/PngInternal.h"
#include "tests/image/TestImages.h"

using namespace bv;

namespace {

// Samples as the file stores them (no expansion to RGB), read by libspng.
std::vector<uint8_t> readWithSpng(const std::vector<uint8_t>& file, uint32_t& width,
                                  uint32_t& height) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, file.data(), file.size());
    spng_ihdr ihdr{};
    std::vector<uint8_t> pixels;
    size_t size = 0;
    // ihdr starts zeroed, so a header that cannot be read gives a size of 0 x 0 and no pixels. The
    // decoded size has to be asked for before the buffer can be made.
    if (spng_get_ihdr(ctx, &ihdr) == 0 && spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size) == 0) {
        pixels.resize(size);
        if (spng_decode_image(ctx, pixels.data(), size, SPNG_FMT_PNG, 0) != 0)
            pixels.clear();
    }
    width = ihdr.width, height = ihdr.height;
    spng_ctx_free(ctx);
    return pixels;
}

// The same through libpng's simplified reader, asked for the file's own channel layout.
std::vector<uint8_t> readWithLibpng(const std::vector<uint8_t>& file, int channels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return {};
    const png_uint_32 formats[5] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB,
                                    PNG_FORMAT_RGBA};
    // Beginning the read fills in the file's own size and format, so the wanted format is set
    // after it, and before PNG_IMAGE_SIZE, which is worked out from both. A successful finish
    // releases what libpng holds for the image.
    image.format = formats[channels];
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    return pixels;
}

// A noisy coloured page in 1..4 channels (gray is its green, gray+alpha adds its alpha ramp).
std::vector<uint8_t> pagePixels(int width, int height, int channels, uint32_t seed) {
    Image page = bvtest::makePage(width, height, 4, seed);
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i < page.pixels.size(); i += 4) {
        const uint8_t* p = &page.pixels[i];
        if (channels <= 2)
            pixels.push_back(p[1]);
        else
            pixels.insert(pixels.end(), p, p + 3);
        if (channels == 2 || channels == 4)
            pixels.push_back(p[3]);
    }
    return pixels;
}

std::string filterName(PngFilter f) {
    // Indexed by the enum's value, so the names must keep the order of PngFilter and a new filter
    // needs its own entry.
    const char* names[] = {"none", "sub", "up", "average", "paeth", "adaptive"};
    return names[static_cast<int>(f)];
}

} // namespace

TEST(PngWriterTest, EveryLayoutFilterAndLevelReadsBackIdenticallyInBothReaders) {
    // Single pixels, rows and columns leave the filters without a neighbour to the left or above.
    // With 4 layouts, 5 sizes, 6 filters and 4 levels this writes 480 files.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 3}, {7, 5}, {67, 41}};
    const PngFilter filters[] = {PngFilter::None,    PngFilter::Sub,   PngFilter::Up,
                                 PngFilter::Average, PngFilter::Paeth, PngFilter::Adaptive};
    for (int channels = 1; channels <= 4; ++channels) {
        for (auto [w, h] : sizes) {
            const std::vector<uint8_t> pixels = pagePixels(w, h, channels, 5 + w);
            for (PngFilter filter : filters) {
                // igzip at three levels, and one above its highest
                for (int level : {0, 1, 3, 9}) {
                    SCOPED_TRACE(std::to_string(channels) + " channels " + std::to_string(w) + "x" +
                                 std::to_string(h) + " " + filterName(filter) + " level " +
                                 std::to_string(level));
                    const PngOptions options{level, PngStrategy::Default, filter,
                                             PngCompressor::Igzip};
                    std::vector<uint8_t> file;
                    std::string error;
                    ASSERT_TRUE(
                        detail::writePng(pixels.data(), w, h, channels, options, file, error))
                        << error;
                    uint32_t fileW = 0, fileH = 0;
                    EXPECT_EQ(readWithSpng(file, fileW, fileH), pixels);
                    EXPECT_EQ(fileW, static_cast<uint32_t>(w));
                    EXPECT_EQ(fileH, static_cast<uint32_t>(h));
                    EXPECT_EQ(readWithLibpng(file, channels), pixels);
                }
            }
        }
    }
}

TEST(PngWriterTest, PublicEncoderFileIsReadByLibpngAndDecodesBack) {
    // Only RGB and RGBA, which decodeImage gives back with the same channel count, so the pixels
    // can be compared directly.
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        Image page = bvtest::makePage(301, 77, channels, 11);
        std::vector<uint8_t> file;
        ASSERT_TRUE(encodePng(page, file));
        EXPECT_EQ(readWithLibpng(file, channels), page.pixels);
        Image back;
        ASSERT_TRUE(decodeImage(file, back));
        EXPECT_EQ(back.channels, channels);
        EXPECT_TRUE(back.pixels == page.pixels);
    }
}

TEST(PngWriterTest, LongDataIsSplitIntoSeveralIdatChunks) {
    const std::vector<uint8_t> pixels = pagePixels(120, 80, 4, 2);
    std::vector<uint8_t> file;
    std::string error;
    // The last argument caps the data of each IDAT at 1000 bytes. At least four chunks means IHDR,
    // two or more IDATs and IEND.
    ASSERT_TRUE(detail::writePng(pixels.data(), 120, 80, 4, {}, file, error, 1000));
    const auto chunks = bvtest::pngChunks(file);
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    // The bounds leave out IHDR and IEND, so whatever lies between them has to be IDAT.
    for (size_t i = 1; i + 1 < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].type, "IDAT");
        EXPECT_LE(chunks[i].data.size(), 1000u);
        EXPECT_FALSE(chunks[i].data.empty());
    }
    EXPECT_EQ(readWithLibpng(file, 4), pixels);
    Image back;
    ASSERT_TRUE(decodeImage(file, back));
    EXPECT_TRUE(back.pixels == pixels);
}

// Blocks whose byte counts give one-symbol, very skewed and flat codes.
TEST(PngWriterTest, DegenerateAndSkewedDataReadBack) {
    const int w = 300, h = 200;
    std::vector<std::vector<uint8_t>> pictures;
    pictures.emplace_back(w * h * 4, 0); // transparent black
    std::vector<uint8_t> skewed(w * h * 4);
    std::mt19937 rng(3);
    // Setting the top bit keeps the number from being zero, so its count of trailing zeros is at
    // most 31. About half of the values are 0, a quarter 1, an eighth 2 and so on.
    for (size_t i = 0; i < skewed.size(); ++i) // counts falling off like powers of two
        skewed[i] = static_cast<uint8_t>(std::min(255, std::countr_zero(rng() | 0x80000000u)));
    pictures.push_back(skewed);
    std::vector<uint8_t> uniform(w * h * 4);
    for (uint8_t& v : uniform)
        v = static_cast<uint8_t>(rng());
    pictures.push_back(uniform);
    for (size_t p = 0; p < pictures.size(); ++p) {
        SCOPED_TRACE(p);
        // None keeps the byte counts as built, apart from one filter byte per row. Up codes
        // differences from the row above, so the random pictures get other counts while the black
        // one stays zero.
        for (PngFilter filter : {PngFilter::None, PngFilter::Up}) {
            std::vector<uint8_t> file;
            std::string error;
            ASSERT_TRUE(detail::writePng(pictures[p].data(), w, h, 4,
                                         {1, PngStrategy::Default, filter, PngCompressor::Igzip},
                                         file, error));
            EXPECT_EQ(readWithLibpng(file, 4), pictures[p]);
            Image back;
            ASSERT_TRUE(decodeImage(file, back));
            EXPECT_TRUE(back.pixels == pictures[p]);
        }
    }
}

TEST(PngWriterTest, RefusesWhatItCannotDescribe) {
    const std::vector<uint8_t> pixels(64, 9);
    const struct {
        int width, height, channels;
    } cases[] = {{0, 4, 4}, {4, 0, 4}, {4, 4, 0}, {2, 2, 5}, {-1, 4, 1}};
    for (const auto& c : cases) {
        // The two bytes show that a refused call leaves the caller's buffer as it was and reports
        // only through error.
        std::vector<uint8_t> out = {1, 2};
        std::string error;
        EXPECT_FALSE(
            detail::writePng(pixels.data(), c.width, c.height, c.channels, {}, out, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(out, (std::vector<uint8_t>{1, 2}));
    }
}

// Rows coded in bands on several threads make one stream every reader takes, band edges
// included (Average and Paeth read the row above, Adaptive tries all).
TEST(PngWriterTest, BandsCodedOnSeveralThreadsReadBackIdentically) {
    // The small sizes have fewer rows than some thread counts, down to one row for eight threads.
    // At the other end, 257 rows do not divide evenly by 2, 3 or 8.
    const std::pair<int, int> sizes[] = {{5, 1}, {3, 2}, {9, 3}, {67, 41}, {300, 257}};
    for (int channels = 1; channels <= 4; ++channels) {
        for (auto [w, h] : sizes) {
            const std::vector<uint8_t> pixels = pagePixels(w, h, channels, 3 + h);
            for (PngFilter filter : {PngFilter::Up, PngFilter::Paeth, PngFilter::Adaptive}) {
                for (int threads : {2, 3, 8}) {
                    SCOPED_TRACE(std::to_string(channels) + " channels " + std::to_string(w) + "x" +
                                 std::to_string(h) + " " + filterName(filter) + " " +
                                 std::to_string(threads) + " threads");
                    PngOptions options;
                    options.filter = filter;
                    options.threads = threads;
                    std::vector<uint8_t> file;
                    std::string error;
                    ASSERT_TRUE(
                        detail::writePng(pixels.data(), w, h, channels, options, file, error, 512))
                        << error;
                    uint32_t fileW = 0, fileH = 0;
                    EXPECT_EQ(readWithSpng(file, fileW, fileH), pixels);
                    EXPECT_EQ(readWithLibpng(file, channels), pixels);
                    Image back; // ours gives RGB or RGBA
                    ASSERT_TRUE(decodeImage(file, back));
                    // Files with one or two channels come back from decodeImage in another layout,
                    // so for them only the success of the decoding is checked.
                    if (channels >= 3) {
                        EXPECT_TRUE(back.pixels == pixels);
                    }
                }
            }
        }
    }
}

// Rows changed on their way to the coder: the file and the image both hold the changed rows,
// whatever the number of bands, and each row is changed once in the image.
TEST(PngWriterTest, PreparedRowsAreWhatIsCodedAndKept) {
    const Image page = bvtest::makePage(211, 150, 4, 8);
    // The expected picture, worked out apart from the encoder. Values wrap at 256: for y = 10 a
    // sample of 100 becomes 310 - 256 = 54. A second pass would make it 172, so a row changed
    // twice shows up in the pixels.
    Image want = page;
    for (int y = 0; y < want.height; ++y)
        for (size_t x = 0; x < want.rowBytes(); ++x)
            want.row(y)[x] = static_cast<uint8_t>(want.row(y)[x] * 3 + y);
    for (int threads : {1, 2, 5}) {
        SCOPED_TRACE(threads);
        // Each thread count starts from an unchanged copy, as encodePng changes the image in
        // place.
        Image image = page;
        // Atomic because prepare may run on several threads at once.
        std::vector<std::atomic<int>> calls(static_cast<size_t>(image.height));
        auto prepare = [&](int y, uint8_t* row) {
            // Counts only calls that get the image's own row. A call with the row in another
            // buffer would change that buffer the same way without being counted.
            if (row == image.row(y))
                ++calls[static_cast<size_t>(y)];
            for (size_t x = 0; x < image.rowBytes(); ++x)
                row[x] = static_cast<uint8_t>(row[x] * 3 + y);
        };
        PngOptions options;
        options.threads = threads;
        std::vector<uint8_t> file;
        ASSERT_TRUE(encodePng(image, file, options, prepare));
        EXPECT_TRUE(image.pixels == want.pixels);
        for (const auto& n : calls)
            EXPECT_EQ(n.load(), 1);
        EXPECT_EQ(readWithLibpng(file, 4), want.pixels);
        Image back;
        ASSERT_TRUE(decodeImage(file, back));
        EXPECT_TRUE(back.pixels == want.pixels);
    }
}
