/*
 * Feeds decodeImage PNG files that have been altered after encoding and checks that it either
 * returns the whole picture or refuses cleanly. Helpers split a file into chunks and rebuild it,
 * or wrap rows that are already filtered, so that a test can place damage at an exact offset. The
 * cases go from harmless extra chunks, through one hand-made fault at a time, to thousands of
 * random ones. A refusal must leave no pixels and log exactly one line.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <random>

#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/PngInternal.h"
#include "tests/image/TestImages.h"

using namespace bv;

namespace {

// Rebuilds the file chunk by chunk and slips the new chunk in ahead of the first IDAT. `type`
// doubles as the flag: it becomes null after the insertion, so later IDATs get nothing.
std::vector<uint8_t> withChunkBeforeIdat(const std::vector<uint8_t>& png, const char type[4],
                                         const std::vector<uint8_t>& data) {
    // The 8-byte PNG signature is not a chunk, so it is copied separately.
    std::vector<uint8_t> out(png.begin(), png.begin() + 8);
    for (const auto& c : bvtest::pngChunks(png)) {
        if (c.type == "IDAT" && type) {
            bvtest::appendChunk(out, type, data);
            type = nullptr;
        }
        bvtest::appendChunk(out, c.type.c_str(), c.data);
    }
    return out;
}

// Wraps rows that already carry their filter bytes as an RGBA file (colour type 6). The header
// takes `width` and `height` as given, so a test can pass fewer rows than it announces.
std::vector<uint8_t> fromRows(uint32_t width, uint32_t height, std::vector<uint8_t> rows) {
    return bvtest::pngFromFiltered(width, height, 6, rows);
}

void expectSamePicture(const Image& a, const Image& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_TRUE(a.pixels == b.pixels);
}

} // namespace

// Files saved by the earlier literal coder carry a private index chunk before the pixel data;
// like other ancillary chunks it is skipped, whatever it holds.
TEST(PngDecoderTest, AncillaryChunksBeforeThePixelsAreSkipped) {
    std::vector<uint8_t> plain;
    const Image page = bvtest::makePage(100, 90, 4, 8);
    ASSERT_TRUE(encodePng(page, plain));
    std::vector<uint8_t> index(32);
    // Arbitrary filler that wraps at 256: 5, 42, 79 and so on, with entry 7 being 264 - 256 = 8.
    for (size_t i = 0; i < index.size(); ++i)
        index[i] = static_cast<uint8_t>(i * 37 + 5);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"old block index", withChunkBeforeIdat(plain, "bvIX", index)},
        {"damaged block index", withChunkBeforeIdat(plain, "bvIX", {1, 2, 3})},
        {"text chunk", withChunkBeforeIdat(plain, "tEXt", {'a', 0, 'b'})},
        {"gamma chunk", withChunkBeforeIdat(plain, "gAMA", {0, 0, 0xb1, 0x8f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        ASSERT_TRUE(decodeImage(c.file, image));
        expectSamePicture(image, page);
    }
}

TEST(PngDecoderTest, RefusesBrokenFilesWithOneLine) {
    const uint32_t w = 9, h = 6;
    const auto rows = bvtest::randomFilteredRows(w * 4, h, 3);
    const auto good = fromRows(w, h, rows);
    const auto chunks = bvtest::pngChunks(good);
    // The chunks are IHDR, IDAT and IEND. From a chunk's `at`, the type starts at +4, the data at
    // +8 and the CRC right after the data.
    const size_t idatAt = chunks[1].at, idatSize = chunks[1].data.size();
    const size_t iendAt = chunks[2].at;

    auto flip = [](std::vector<uint8_t> bytes, size_t at) {
        bytes[at] ^= 0x01;
        return bytes;
    };
    auto cut = [](std::vector<uint8_t> bytes, size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    // Each row is a filter byte plus 9 * 4 = 36 data bytes, so the last of 6 rows has its filter
    // at 5 * 37 = 185. PNG defines filters 0 to 4, which makes 5 unknown.
    auto rowsWith = [&](size_t rowCount, int filterOfLastRow) {
        auto r = bvtest::randomFilteredRows(w * 4, rowCount, 3);
        r[(rowCount - 1) * (w * 4 + 1)] = static_cast<uint8_t>(filterOfLastRow);
        return fromRows(w, h, r);
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"IDAT CRC mismatch", flip(good, idatAt + 8 + idatSize)},
        {"IDAT data damaged under its CRC", flip(good, idatAt + 8 + idatSize / 2)},
        {"IEND CRC mismatch", flip(good, iendAt + 8)},
        {"pixel data a row short", rowsWith(h - 1, 0)},
        {"pixel data a byte short", fromRows(w, h, cut(rows, rows.size() - 1))},
        {"unknown filter", rowsWith(h, 5)},
        {"IDAT length past the end", cut(good, idatAt + 8 + idatSize / 2)},
        {"no IEND", cut(good, iendAt)},
        {"IEND cut short", cut(good, good.size() - 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        Image image;
        EXPECT_FALSE(decodeImage(c.file, image));
        EXPECT_TRUE(image.empty());
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

// Random damage, including damage hidden under a mended CRC so that it reaches the inflater and
// the filters: a file is either refused, leaving nothing, or decoded whole.
TEST(PngDecoderTest, DamagedFilesAreRefusedOrDecodedWhole) {
    std::vector<std::vector<uint8_t>> seeds;
    for (int channels : {3, 4}) {
        std::vector<uint8_t> file;
        ASSERT_TRUE(encodePng(bvtest::makePage(40, 24, channels, 8), file));
        seeds.push_back(bvtest::rechunkIdat(file, 500));
    }
    seeds.push_back(bvtest::pngFromFiltered(17, 11, 4, bvtest::randomFilteredRows(34, 11, 6)));
    // The fixed seed makes a failing round repeatable, though the standard leaves the
    // distributions' results to each library.
    std::mt19937 rng(99);
    int decoded = 0, refused = 0;
    for (int round = 0; round < 2400; ++round) {
        std::vector<uint8_t> bytes = seeds[static_cast<size_t>(round) % seeds.size()];
        // Dividing by 3 first keeps the kind independent of the seed file: 9 rounds in a row pair
        // each of the 3 files with each of the 3 kinds.
        const int kind = round / 3 % 3;
        if (kind == 0) {
            bytes.resize(std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng));
        } else {
            // kind 2 damages one IDAT's payload and mends its CRC
            auto chunks = bvtest::pngChunks(bytes);
            // Leaves out the first and last chunks, IHDR and IEND.
            const auto& target =
                chunks[std::uniform_int_distribution<size_t>(1, chunks.size() - 2)(rng)];
            // One to three flips; two that hit the same bit cancel out, so a file can come through
            // unharmed.
            for (int i = 0, flips = 1 + static_cast<int>(rng() % 3); i < flips; ++i) {
                size_t at = kind == 1
                                ? std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng)
                                : target.at + 8 + rng() % std::max<size_t>(1, target.data.size());
                bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            }
            if (kind == 2) {
                // A PNG chunk's CRC covers its type and data but not its length, hence the start
                // at +4 and the 4 extra bytes.
                const size_t crcAt = target.at + 8 + target.data.size();
                detail::writeBe32(&bytes[crcAt], static_cast<uint32_t>(crc32(
                                                     0, &bytes[target.at + 4],
                                                     static_cast<uInt>(target.data.size() + 4))));
            }
        }
        LogCapture log;
        Image image;
        if (decodeImage(bytes, image)) {
            ++decoded;
            ASSERT_TRUE(image.valid()) << "round " << round;
        } else {
            ++refused;
            ASSERT_TRUE(image.pixels.empty()) << "round " << round;
            EXPECT_EQ(log.lines().size(), 1u);
        }
    }
    // Guards the test itself: the damage must lead to both outcomes, or one branch above would
    // prove nothing.
    EXPECT_GT(refused, 1000);
    EXPECT_GT(decoded, 0);
}
