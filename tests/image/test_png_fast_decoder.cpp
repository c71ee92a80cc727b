/*
 * Holds the fast PNG decoder to libspng's verdict by giving both the same bytes. The fast one has
 * three answers: Decoded must match libspng's picture, Refused is allowed only where libspng
 * refuses too, and NotHandled must leave the image empty so that libspng can decide. For files the
 * fast path passes on, decodeImage is checked to give libspng's result. The inputs are well-formed
 * files in many shapes, layouts outside the fast path, single hand-made faults and random damage.
 */
#include <gtest/gtest.h>

#include <spng.h>
#include <zlib.h>

#include <random>

#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/PngInternal.h"
#include "tests/image/TestImages.h"

using namespace bv;
using detail::FastPng;

namespace {

// Both decoders' results for one file. `spngOk` has no value until decodeBothWays sets it.
struct Verdicts {
    FastPng fast;
    Image fastImage;
    bool spngOk;
    Image spngImage;
};

// Runs the two decoders on the same bytes with separate images, so neither can see the other's
// output. A fast refusal must come with a message, and the text is cleared before libspng runs.
Verdicts decodeBothWays(const std::vector<uint8_t>& file) {
    Verdicts v;
    std::string error;
    v.fast = detail::decodePngFast(file.data(), file.size(), v.fastImage, error);
    if (v.fast == FastPng::Refused) {
        EXPECT_FALSE(error.empty());
    }
    error.clear();
    v.spngOk = detail::decodePngSpng(file.data(), file.size(), v.spngImage, error);
    return v;
}

void expectSamePicture(const Image& a, const Image& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_TRUE(a.pixels == b.pixels);
}

// Only the first IDAT gets the new chunk in front of it: `type` is set to null once used, which
// switches the insertion off.
std::vector<uint8_t> withChunkBeforeIdat(const std::vector<uint8_t>& png, const char type[4],
                                         const std::vector<uint8_t>& data) {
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

// Replaces byte `index` of IHDR's data and mends its CRC.
std::vector<uint8_t> withIhdrByte(std::vector<uint8_t> png, size_t index, uint8_t value) {
    // IHDR's 13 data bytes start at 16, after the 8-byte signature, the length and the type. Its
    // CRC covers type and data, 17 bytes from offset 12, and is stored at 16 + 13 = 29. Index 8 is
    // the bit depth, 9 the colour type and 12 the interlace method.
    png[16 + index] = value;
    const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
    detail::writeBe32(png.data() + 29, crc);
    return png;
}

// The header's size is independent of how many rows are passed, which lets the tests below supply
// one too few or one too many.
std::vector<uint8_t> fromRows(uint32_t width, uint32_t height, std::vector<uint8_t> rows) {
    return bvtest::pngFromFiltered(width, height, 6, rows);
}

} // namespace

// Random rows under every filter in every layout: a fault in any unfilter shows as a mismatch.
TEST(PngFastDecoderTest, MatchesLibspngOnEveryFilterLayoutAndChunking) {
    // Colour type and its channel count: grey, grey with alpha, RGB, RGBA.
    const std::pair<uint8_t, int> layouts[] = {{0, 1}, {4, 2}, {2, 3}, {6, 4}};
    // A width of 1 leaves the filters no pixel to the left, and a height of 1 no row above; PNG
    // counts such missing neighbours as zero.
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {1, 6}, {3, 7}, {31, 10}};
    for (auto [colourType, channels] : layouts) {
        for (auto [w, h] : sizes) {
            const auto rows = bvtest::randomFilteredRows(size_t{w} * channels, h, w * 31 + h);
            const auto png = bvtest::pngFromFiltered(w, h, colourType, rows);
            // 0 keeps the file as built. With 1, each byte of the compressed stream sits in its
            // own IDAT, so even the 2-byte zlib header is split between chunks.
            for (size_t chunkBytes : {size_t{0}, size_t{1}, size_t{13}}) {
                SCOPED_TRACE("colour type " + std::to_string(colourType) + " " + std::to_string(w) +
                             "x" + std::to_string(h) + " IDATs of " + std::to_string(chunkBytes));
                const auto file = chunkBytes ? bvtest::rechunkIdat(png, chunkBytes) : png;
                Verdicts v = decodeBothWays(file);
                ASSERT_EQ(v.fast, FastPng::Decoded);
                ASSERT_TRUE(v.spngOk);
                expectSamePicture(v.fastImage, v.spngImage);
            }
        }
    }
    // a file from another writer: libspng's own, choosing its filter per row
    Image page = bvtest::makePage(90, 60, 4, 4);
    std::vector<uint8_t> file;
    ASSERT_TRUE(
        encodePng(page, file, {9, PngStrategy::Default, PngFilter::Adaptive, PngCompressor::Zlib}));
    Verdicts v = decodeBothWays(bvtest::rechunkIdat(file, 100));
    ASSERT_EQ(v.fast, FastPng::Decoded);
    EXPECT_TRUE(v.fastImage.pixels == page.pixels);
}

TEST(PngFastDecoderTest, LeavesOtherLayoutsAndChunksToLibspng) {
    const auto rgb = bvtest::pngFromFiltered(4, 3, 2, bvtest::randomFilteredRows(12, 3, 1));
    const auto rgba = fromRows(4, 3, bvtest::randomFilteredRows(16, 3, 2));
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // The first three change only the header and leave the pixel data as it was, so libspng may
    // well refuse them: the palette file has no PLTE, and the 16-bit one needs 32 bytes a row but
    // has 16. That is why its verdict is compared below and not fixed in the table.
    const Case cases[] = {
        {"palette", withIhdrByte(rgb, 9, 3)},
        {"16-bit", withIhdrByte(rgba, 8, 16)},
        {"interlaced", withIhdrByte(rgba, 12, 1)},
        {"rgb with a colour key", withChunkBeforeIdat(rgb, "tRNS", {0, 1, 0, 2, 0, 3})},
        {"text chunk", withChunkBeforeIdat(rgba, "tEXt", {'a', 0, 'b'})},
        {"gamma chunk", withChunkBeforeIdat(rgba, "gAMA", {0, 0, 0xb1, 0x8f})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string error;
        EXPECT_EQ(detail::decodePngFast(c.file.data(), c.file.size(), image, error),
                  FastPng::NotHandled);
        // Nothing may be left behind, since another decoder takes over from here.
        EXPECT_TRUE(image.empty());
        // the public call then gives libspng's answer
        Image viaPublic, viaSpng;
        LogCapture log;
        const bool spngOk = detail::decodePngSpng(c.file.data(), c.file.size(), viaSpng, error);
        // Success and failure both count as agreement; the pictures are then compared either way.
        EXPECT_EQ(decodeImage(c.file, viaPublic), spngOk);
        expectSamePicture(viaPublic, viaSpng);
    }
}

TEST(PngFastDecoderTest, RefusesBrokenFilesThatLibspngRefusesToo) {
    const uint32_t w = 9, h = 6;
    const auto rows = bvtest::randomFilteredRows(w * 4, h, 3);
    const auto good = fromRows(w, h, rows);
    const auto chunks = bvtest::pngChunks(good);
    // Relies on the file having exactly IHDR, IDAT and IEND, in that order.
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
    // Builds a file of `rowCount` rows under a header that still says 6, with the last row's
    // filter byte overwritten. Rows are 37 bytes apart, filter byte included.
    auto rowsWith = [&](size_t rowCount, int filterOfLastRow) {
        auto r = bvtest::randomFilteredRows(w * 4, rowCount, 3);
        r[(rowCount - 1) * (w * 4 + 1)] = static_cast<uint8_t>(filterOfLastRow);
        return fromRows(w, h, r);
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    // Each entry has one fault. Flipping the byte at +8 + size hits the stored CRC, while size / 2
    // hits the data and leaves the CRC stale. IEND has no data, so its CRC starts at +8. The short
    // rows are cut before compression, so only the amount of pixel data is wrong.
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
        Verdicts v = decodeBothWays(c.file);
        EXPECT_EQ(v.fast, FastPng::Refused);
        EXPECT_TRUE(v.fastImage.empty());
        EXPECT_FALSE(v.spngOk);
        LogCapture log;
        Image image;
        EXPECT_FALSE(decodeImage(c.file, image));
        EXPECT_EQ(log.lines().size(), 1u);
    }

    // more pixel data than the picture holds: libspng's call, whatever it is
    const auto tooLong = fromRows(w, h, bvtest::randomFilteredRows(w * 4, h + 1, 3));
    Verdicts v = decodeBothWays(tooLong);
    EXPECT_EQ(v.fast, FastPng::NotHandled);
    Image image;
    LogCapture log;
    EXPECT_EQ(decodeImage(tooLong, image), v.spngOk);
}

// Random damage, including damage hidden under a mended CRC so that it reaches the inflater and
// the filters: whatever the fast path says, libspng agrees.
TEST(PngFastDecoderTest, DamagedFilesGetLibspngsVerdict) {
    std::vector<std::vector<uint8_t>> seeds;
    for (int channels : {3, 4}) {
        std::vector<uint8_t> file;
        ASSERT_TRUE(encodePng(bvtest::makePage(40, 24, channels, 8), file));
        seeds.push_back(bvtest::rechunkIdat(file, 500));
    }
    seeds.push_back(bvtest::pngFromFiltered(17, 11, 4, bvtest::randomFilteredRows(34, 11, 6)));
    // big enough for the literal coder's paired blocks and its index chunk
    std::vector<uint8_t> paired;
    ASSERT_TRUE(encodePng(bvtest::makePage(100, 90, 4, 8), paired));
    // Makes sure this page really produced the index chunk, right after IHDR; otherwise the seed
    // would not cover what it was added for.
    ASSERT_EQ(bvtest::pngChunks(paired)[1].type, detail::SplitIndexChunk);
    seeds.push_back(bvtest::rechunkIdat(paired, 5000));
    std::mt19937 rng(99);
    int decoded = 0, refused = 0, deferred = 0;
    for (int round = 0; round < 2400; ++round) {
        // There are 4 seeds and the kind changes every 3 rounds, so 36 rounds in a row give each
        // seed each kind 3 times.
        std::vector<uint8_t> bytes = seeds[static_cast<size_t>(round) % seeds.size()];
        const int kind = round / 3 % 3;
        if (kind == 0) {
            // The new size is at most one byte less than the old, so something is always cut off,
            // and 0 leaves an empty file.
            bytes.resize(std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng));
        } else {
            // kind 2 damages one IDAT's payload and mends its CRC
            auto chunks = bvtest::pngChunks(bytes);
            const auto& target =
                chunks[std::uniform_int_distribution<size_t>(1, chunks.size() - 2)(rng)];
            for (int i = 0, flips = 1 + static_cast<int>(rng() % 3); i < flips; ++i) {
                // Kind 1 may hit any byte, signature and lengths included. For kind 2, max()
                // avoids a remainder by zero on an empty payload; the flip then lands on the CRC,
                // which is rewritten below.
                size_t at = kind == 1
                                ? std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng)
                                : target.at + 8 + rng() % std::max<size_t>(1, target.data.size());
                bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
            }
            if (kind == 2) {
                const size_t crcAt = target.at + 8 + target.data.size();
                detail::writeBe32(&bytes[crcAt], static_cast<uint32_t>(crc32(
                                                     0, &bytes[target.at + 4],
                                                     static_cast<uInt>(target.data.size() + 4))));
            }
        }
        Verdicts v = decodeBothWays(bytes);
        if (v.fast == FastPng::Decoded) {
            ++decoded;
            // Stops at the first disagreement, and the round number is enough to find the damaged
            // file again.
            ASSERT_TRUE(v.spngOk) << "round " << round;
            expectSamePicture(v.fastImage, v.spngImage);
        } else if (v.fast == FastPng::Refused) {
            ++refused;
            ASSERT_FALSE(v.spngOk) << "round " << round;
            EXPECT_TRUE(v.fastImage.pixels.empty());
        } else {
            // There is no fast verdict to compare in this case, so it is only counted.
            ++deferred;
        }
    }
    // Shows that the damage reached all three answers; without this, a decoder that passed every
    // file on would get through the loop.
    EXPECT_GT(refused, 1000);
    EXPECT_GT(decoded, 0);
    EXPECT_GT(deferred, 0);
}
