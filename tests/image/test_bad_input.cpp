/*
 * Feeds damaged, cut and oversized PNG and JPEG files to the image decoder and checks how it
 * refuses them. Small valid files are made first, then altered by truncation, bit flips or
 * rewritten size fields. One test goes through named cases that must be refused; the other applies
 * seeded random damage, where decoding may also succeed. A refusal has to leave the image empty
 * and log one line, so each check captures the log around its own decode.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"
#include "tests/image/TestImages.h"

using namespace bv;

namespace {

std::vector<uint8_t> validPng(int channels = 4) {
    std::vector<uint8_t> file;
    EXPECT_TRUE(encodePng(bvtest::makePage(48, 32, channels, 9), file));
    return file;
}

std::vector<uint8_t> validJpeg(bool progressive = false) {
    return bvtest::encodeJpeg(bvtest::makePage(48, 32, 3, 9), bvtest::JpegLayout::Colour,
                              progressive);
}

// keep must not exceed the size, since resize would then pad with zeros instead of cutting.
std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
}

std::vector<uint8_t> flipped(std::vector<uint8_t> bytes, size_t at) {
    bytes[at] ^= 0x10;
    return bytes;
}

// Header promising the given size, then a tiny valid-looking IDAT and IEND.
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height) {
    // appendChunk gives each chunk a correct CRC, so a wrong checksum cannot be the reason these
    // files are refused.
    std::vector<uint8_t> png = bvtest::pngHeader(width, height);
    bvtest::appendChunk(png, "IDAT", {0x78, 0x9c, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    bvtest::appendChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> jpegClaiming(uint16_t width, uint16_t height) {
    std::vector<uint8_t> jpeg = validJpeg();
    // the frame header (SOF0) holds height then width, big-endian, three bytes after its length
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        // 0xc0 marks a baseline frame, so the source must be the non-progressive JPEG. From the
        // marker at i, the length is at i + 2, the precision at i + 4, the height at i + 5 and the
        // width at i + 7.
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
            jpeg[i + 5] = static_cast<uint8_t>(height >> 8), jpeg[i + 6] = height & 0xff;
            jpeg[i + 7] = static_cast<uint8_t>(width >> 8), jpeg[i + 8] = width & 0xff;
            break;
        }
    }
    return jpeg;
}

void expectRefused(const std::vector<uint8_t>& bytes, const std::string& why) {
    SCOPED_TRACE(why);
    LogCapture log;
    // Starts with a filled image, so the emptiness check below proves that the failed decode
    // cleared it.
    Image image = bvtest::makePage(4, 4, 3);
    EXPECT_FALSE(decodeImage(bytes.data(), bytes.size(), image));
    EXPECT_TRUE(image.empty() && image.pixels.empty());
    // Stops here unless there is exactly one line, since the next check reads the first.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("Cannot decode image: ", 0), 0u) << log.lines()[0];
}

} // namespace

TEST(BadImageInputTest, RefusedWithOneLogLine) {
    const std::vector<uint8_t> png = validPng();
    const std::vector<uint8_t> jpeg = validJpeg();
    // Signature, whole IHDR chunk, then the length and type of the next chunk: 41, provided the
    // IDAT directly follows the IHDR.
    const size_t idat = 8 + 25 + 8; // first byte of the first IDAT's data
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    // The cuts follow the format: 8 bytes are the signature, 33 add the IHDR, and the last 12 are
    // the empty IEND. Byte 17 is the second byte of the width, so the flip turns 48 into 1048624
    // and the CRC no longer fits. By the case names, 16000 by 16001 (256,016,000 pixels) exceeds
    // the pixel limit, while 16000 by 16000 fails for having too little data.
    const Case cases[] = {
        {"zero bytes", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'd', 'i', 'n', 'o'}},
        {"png signature only", cut(png, 8)},
        {"png header only", cut(png, 33)},
        {"png cut in its pixel data", cut(png, png.size() / 2)},
        {"png without IEND", cut(png, png.size() - 12)},
        {"png with a damaged IHDR", flipped(png, 17)},
        {"png with damaged pixel data", flipped(png, idat + 40)},
        {"png wider than allowed", pngClaiming(MaxImageSide + 1, 10)},
        {"png with more pixels than allowed", pngClaiming(16000, 16001)},
        {"png whose bytes cannot hold its size", pngClaiming(16000, 16000)},
        {"png of zero width", pngClaiming(0, 10)},
        {"jpeg start marker only", {0xff, 0xd8, 0xff}},
        {"jpeg cut in its scan", cut(jpeg, jpeg.size() * 2 / 3)},
        {"jpeg without its end marker", cut(jpeg, jpeg.size() - 2)},
        {"progressive jpeg cut", cut(validJpeg(true), validJpeg(true).size() / 2)},
        {"jpeg wider than allowed", jpegClaiming(MaxImageSide + 1, 8)},
        {"jpeg claiming a huge picture", jpegClaiming(16000, 16000)},
    };
    for (const Case& c : cases)
        expectRefused(c.bytes, c.name);

    // An empty vector's data pointer may or may not be null, so a null pointer is also passed
    // outright.
    LogCapture log;
    Image image;
    EXPECT_FALSE(decodeImage(nullptr, 0, image));
    EXPECT_EQ(log.lines().size(), 1u);
}

// Thousands of damaged copies of valid files: each either decodes to a consistent picture or is
// refused with exactly one line; every strict truncation of a PNG is refused.
TEST(BadImageInputTest, DamagedFilesNeverCrash) {
    const std::vector<uint8_t> seeds[] = {validPng(4), validPng(3), validJpeg(false),
                                          validJpeg(true)};
    std::mt19937 rng(1234);
    LogCapture log;
    int decoded = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        const size_t seedIndex = static_cast<size_t>(round) % std::size(seeds);
        std::vector<uint8_t> bytes = seeds[seedIndex];
        const bool png = seedIndex < 2;
        // The seed changes every round and the kind every four, so 12 rounds pair each seed with
        // each kind once, and 3000 rounds do so 250 times.
        const int kind = round / 4 % 3;
        if (kind == 0) {
            // The upper bound is one below the full size, so something is always missing; zero
            // bytes are possible.
            bytes.resize(std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng));
        } else {
            int flips = kind == 1 ? 1 : std::uniform_int_distribution<int>(2, 8)(rng);
            for (int i = 0; i < flips; ++i) {
                size_t at = std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng);
                // Several flips may hit the same bit and cancel out, which is fine because either
                // outcome is accepted for flipped files.
                bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            }
        }
        log.clear();
        Image image;
        if (decodeImage(bytes.data(), bytes.size(), image)) {
            ++decoded;
            ASSERT_TRUE(image.valid()) << "round " << round;
            EXPECT_TRUE(log.lines().empty());
            ASSERT_FALSE(png && kind == 0) << "truncated PNG accepted, round " << round;
        } else {
            ++refused;
            ASSERT_EQ(log.lines().size(), 1u) << "round " << round;
            EXPECT_TRUE(image.pixels.empty());
        }
    }
    // Only 1000 rounds truncate, so passing this bound needs at least one flipped file to be
    // refused as well.
    EXPECT_GT(refused, 1000);
    EXPECT_GT(decoded, 0); // some flips land in places the formats do not check
}
