/*
 * Checks the project's PNG reader against libspng on files built in memory. Helpers encode samples
 * with libspng or libpng, then swap a file's zlib stream or insert a chunk, and BitWriter packs
 * deflate streams that an ordinary compressor would not produce. The tests turn on the result of
 * readPng: Decoded must give libspng's pixels, NotHandled must leave the outputs alone so that
 * libspng can take over, and Refused must empty the image. Inputs come from fixed seeds or literal
 * bytes, so a failing case repeats.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <spng.h>
#include <zlib.h>

#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/ImageDecoders.h"
#include "engine/image/PngInternal.h"
#include "tests/image/TestImages.h"

using namespace bv;
using detail::PngRead;

namespace {

// Noisy page samples in the file's own layout: gray is the page's green, alpha its ramp.
std::vector<uint8_t> samples(int width, int height, int channels, uint32_t seed) {
    // The page has four channels whatever layout is asked for, because the loop below steps
    // through it four bytes at a time.
    const Image page = bvtest::makePage(width, height, 4, seed);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < page.pixels.size(); i += 4) {
        const uint8_t* p = &page.pixels[i];
        if (channels <= 2)
            out.push_back(p[1]);
        else
            out.insert(out.end(), p, p + 3);
        if (channels == 2 || channels == 4)
            out.push_back(p[3]);
    }
    return out;
}

// Maps a channel count to the PNG colour type, for example 2 (gray with alpha) to 4 and 3 (RGB) to
// 2. The count must be 1 to 4; entry 0 only fills the unused index.
uint8_t colourTypeOf(int channels) {
    const uint8_t types[5] = {0, 0, 4, 2, 6};
    return types[channels];
}

// libspng's writer with one filter choice (or all of them, chosen per row).
std::vector<uint8_t> spngFile(int width, int height, int channels, int filterChoice,
                              uint8_t interlace = 0) {
    return bvtest::encodeLayout(
        static_cast<uint32_t>(width), static_cast<uint32_t>(height), colourTypeOf(channels), 8,
        samples(width, height, channels, 3 + width), nullptr, nullptr, interlace, filterChoice);
}

// libpng's simplified writer, with its own filter heuristics.
std::vector<uint8_t> libpngFile(int width, int height, int channels) {
    const std::vector<uint8_t> raw = samples(width, height, channels, 9 + width);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    const png_uint_32 formats[5] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB,
                                    PNG_FORMAT_RGBA};
    image.format = formats[channels];
    png_alloc_size_t size = 0;
    // A null buffer makes libpng only report the size it needs. The second call sets size to the
    // bytes really written, so the resize leaves no padding behind IEND.
    png_image_write_to_memory(&image, nullptr, &size, 0, raw.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, raw.data(), 0, nullptr));
    out.resize(size);
    return out;
}

// The file with the zlib stream of its IDAT data replaced.
std::vector<uint8_t> withStream(const std::vector<uint8_t>& png, const std::vector<uint8_t>& zlib) {
    std::vector<uint8_t> out(png.begin(), png.begin() + 8);
    bool written = false;
    for (const auto& c : bvtest::pngChunks(png)) {
        // The first IDAT gives its place to the whole new stream and later ones are dropped. An
        // empty stream still leaves an IDAT without data.
        if (c.type != "IDAT")
            bvtest::appendChunk(out, c.type.c_str(), c.data);
        else if (!written)
            bvtest::appendChunk(out, "IDAT", zlib), written = true;
    }
    return out;
}

std::vector<uint8_t> zlibOf(const std::vector<uint8_t>& raw) {
    // compressBound gives the worst case, so compress2 has room enough; it then lowers size to the
    // real length.
    std::vector<uint8_t> out(compressBound(static_cast<uLong>(raw.size())));
    uLongf size = static_cast<uLongf>(out.size());
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
    out.resize(size);
    return out;
}

// The file with `type` inserted before the chunk numbered `before` (0 is IHDR).
std::vector<uint8_t> withChunk(const std::vector<uint8_t>& png, size_t before, const char* type,
                               const std::vector<uint8_t>& data, bool badCrc = false) {
    std::vector<uint8_t> out(png.begin(), png.begin() + 8);
    const auto chunks = bvtest::pngChunks(png);
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (i == before) {
            // A chunk ends with its CRC, so flipping a bit in the last byte written breaks the
            // checksum and leaves type and data as they were.
            bvtest::appendChunk(out, type, data);
            if (badCrc)
                out.back() ^= 1;
        }
        bvtest::appendChunk(out, chunks[i].type.c_str(), chunks[i].data);
    }
    return out;
}

// What libspng alone makes of the file: the reference.
bool referenceDecode(const std::vector<uint8_t>& file, Image& out) {
    std::string error;
    return detail::decodePngSpng(file.data(), file.size(), out, error);
}

PngRead readWithOurs(const std::vector<uint8_t>& file, Image& out, std::string& error) {
    return detail::readPng(file.data(), file.size(), out, error);
}

void expectSamePicture(const Image& a, const Image& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_TRUE(a.pixels == b.pixels);
}

// Bits for a hand-made deflate stream, least significant first as deflate packs them.
struct BitWriter {
    std::vector<uint8_t> bytes;
    // Bits already taken in the last byte; 8 means it is full, or that there is none yet, so the
    // next put starts a new byte.
    int used = 8;
    void put(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (used == 8)
                bytes.push_back(0), used = 0;
            // Earlier bits take the lower positions. For example put(1, 1) and then put(3, 2) on a
            // fresh byte set bits 0, 1 and 2 and give 7: a final block of type 3.
            bytes.back() |= static_cast<uint8_t>(((value >> i) & 1) << used++);
        }
    }
    void align() { used = 8; }
    void bytesAligned(const std::vector<uint8_t>& data) {
        align();
        bytes.insert(bytes.end(), data.begin(), data.end());
    }
    // Huffman codes go most significant bit first.
    void code(uint32_t value, int count) {
        // put keeps only the lowest bit of value >> i, so code(1, 7) writes six zeros and then a
        // one.
        for (int i = count - 1; i >= 0; --i)
            put(value >> i, 1);
    }
};

std::vector<uint8_t> zlibWrapped(std::vector<uint8_t> deflate) {
    // 0x78 0x01 is a valid zlib header: method 8 with a 32 KB window, and 0x7801 = 30721 = 31 *
    // 991 passes its check. The trailing Adler-32 is not computed, so streams wrapped here must be
    // decided before a reader compares it.
    deflate.insert(deflate.begin(), {0x78, 0x01});
    deflate.insert(deflate.end(), {0, 0, 0, 0});
    return deflate;
}

} // namespace

TEST(PngReaderTest, ReadsEveryFilterAndLayoutAsLibspngDoes) {
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 3}, {5, 4}, {6, 2}, {17, 9}, {67, 41}};
    const std::pair<const char*, int> filters[] = {
        {"none", SPNG_FILTER_CHOICE_NONE},   {"sub", SPNG_FILTER_CHOICE_SUB},
        {"up", SPNG_FILTER_CHOICE_UP},       {"average", SPNG_FILTER_CHOICE_AVG},
        {"paeth", SPNG_FILTER_CHOICE_PAETH}, {"per row", SPNG_FILTER_CHOICE_ALL}};
    for (int channels = 1; channels <= 4; ++channels) {
        for (auto [w, h] : sizes) {
            std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
            // Each layout and size gives eight files: six from libspng, one per filter choice, and
            // two from libpng. With 4 layouts and 6 sizes that is 192 files.
            for (auto [name, choice] : filters)
                files.emplace_back(std::string("libspng ") + name,
                                   spngFile(w, h, channels, choice));
            files.emplace_back("libpng", libpngFile(w, h, channels));
            // Chunks of 7 bytes break the zlib stream at arbitrary places, so the reader has to
            // join the IDAT data into one stream.
            files.emplace_back("libpng in 7-byte IDATs",
                               bvtest::rechunkIdat(libpngFile(w, h, channels), 7));
            for (const auto& [name, file] : files) {
                SCOPED_TRACE(name + ", " + std::to_string(channels) + " channels " +
                             std::to_string(w) + "x" + std::to_string(h));
                Image expected, ours;
                ASSERT_TRUE(referenceDecode(file, expected));
                std::string error;
                ASSERT_EQ(readWithOurs(file, ours, error), PngRead::Decoded) << error;
                expectSamePicture(ours, expected);
            }
        }
    }
}

// Rows longer than the inflater's block of rows, and a picture of many blocks.
TEST(PngReaderTest, LargePicturesReadWhole) {
    // A row of 16384 RGBA pixels takes 16384 * 4 + 1 = 65537 bytes with its filter byte. The
    // 700x400 picture has rows of 2801 bytes, 1,120,400 in all.
    const std::pair<int, int> sizes[] = {{16384, 2}, {700, 400}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const std::vector<uint8_t> file = spngFile(w, h, 4, SPNG_FILTER_CHOICE_ALL);
        Image expected, ours;
        ASSERT_TRUE(referenceDecode(file, expected));
        std::string error;
        ASSERT_EQ(readWithOurs(file, ours, error), PngRead::Decoded) << error;
        expectSamePicture(ours, expected);
    }
}

// What the reader does not handle goes to libspng untouched, and still decodes.
TEST(PngReaderTest, LeavesOtherLayoutsToLibspng) {
    const std::vector<uint8_t> rgb = spngFile(9, 7, 3, SPNG_FILTER_CHOICE_ALL);
    const std::vector<uint8_t> plte = {10, 20, 30, 200, 100, 50};
    auto palette = [](bool transparency) {
        // Each row is filter byte 0 and then the palette indices 0, 1, 1, 0. The single tRNS byte
        // gives entry 0 the alpha 77; entry 1 stays opaque.
        std::vector<uint8_t> rows;
        for (int y = 0; y < 4; ++y)
            rows.insert(rows.end(), {0, 0, 1, 1, 0});
        std::vector<uint8_t> png = bvtest::pngHeader(4, 4, 3);
        bvtest::appendChunk(png, "PLTE", {10, 20, 30, 200, 100, 50});
        if (transparency)
            bvtest::appendChunk(png, "tRNS", {77});
        bvtest::appendChunk(png, "IDAT", zlibOf(rows));
        bvtest::appendChunk(png, "IEND", {});
        return png;
    };
    auto spng16 = [](int channels) {
        std::vector<uint8_t> raw(static_cast<size_t>(5 * 3 * channels * 2), 0x41);
        spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
        spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
        spng_ihdr ihdr{5, 3, 16, colourTypeOf(channels), 0, 0, 0};
        spng_set_ihdr(ctx, &ihdr);
        spng_encode_image(ctx, raw.data(), raw.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
        size_t size = 0;
        int err = 0;
        // libspng hands this buffer over to the caller, so it is copied and then released
        // separately from the context.
        void* buffer = spng_get_png_buffer(ctx, &size, &err);
        std::vector<uint8_t> out(static_cast<uint8_t*>(buffer),
                                 static_cast<uint8_t*>(buffer) + size);
        std::free(buffer);
        spng_ctx_free(ctx);
        return out;
    };
    // Chunk 0 is IHDR, so chunk 1 is the first IDAT. PNG wants IDAT chunks to be consecutive, so
    // with a text chunk between the two parts libspng refuses the file too.
    const std::vector<uint8_t> idat = bvtest::pngChunks(rgb)[1].data;
    std::vector<uint8_t> splitIdat = bvtest::pngHeader(9, 7, 2);
    bvtest::appendChunk(splitIdat, "IDAT", {idat.begin(), idat.begin() + 10});
    bvtest::appendChunk(splitIdat, "tEXt", {'a', 0, 'b'});
    bvtest::appendChunk(splitIdat, "IDAT", {idat.begin() + 10, idat.end()});
    bvtest::appendChunk(splitIdat, "IEND", {});
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool decodes;
    };
    // The flag says whether libspng, and so decodeImage, accepts the file; readPng has to answer
    // NotHandled either way. The colour key is three 16-bit samples: 1, 2 and 3. The capital B
    // that starts BVXX marks a critical chunk, which a decoder that does not know it may not skip.
    const Case cases[] = {
        {"palette", palette(false), true},
        {"palette with transparency", palette(true), true},
        {"rgb with a colour key", withChunk(rgb, 1, "tRNS", {0, 1, 0, 2, 0, 3}), true},
        {"suggested palette in an rgb file", withChunk(rgb, 1, "PLTE", plte), true},
        {"16-bit gray", spng16(1), true},
        {"16-bit rgba", spng16(4), true},
        {"interlaced", spngFile(9, 7, 3, SPNG_FILTER_CHOICE_ALL, 1), true},
        {"unknown critical chunk", withChunk(rgb, 1, "BVXX", {1, 2}), false},
        {"text between the IDAT chunks", splitIdat, false},
        {"damaged header CRC",
         [&] {
             // The CRC of IHDR starts after 8 bytes of signature, 4 of length, 4 of type and 13 of
             // data: 8 + 4 + 4 + 13 = 29.
             auto f = rgb;
             f[29] ^= 1;
             return f;
         }(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image ours, expected;
        // The preset text shows whether readPng wrote to error, which NotHandled must not do.
        std::string error = "untouched";
        EXPECT_EQ(readWithOurs(c.file, ours, error), PngRead::NotHandled);
        EXPECT_EQ(error, "untouched");
        EXPECT_TRUE(ours.empty());
        ASSERT_EQ(referenceDecode(c.file, expected), c.decodes);
        Image decoded;
        LogCapture log;
        EXPECT_EQ(decodeImage(c.file, decoded), c.decodes);
        if (c.decodes)
            expectSamePicture(decoded, expected);
    }
}

// Where the format leaves room, the reader decides as libspng does.
TEST(PngReaderTest, DecidesTheOpenCasesAsLibspng) {
    const int w = 12, h = 5;
    const std::vector<uint8_t> file = spngFile(w, h, 4, SPNG_FILTER_CHOICE_ALL);
    // The filtered rows take 5 * (12 * 4 + 1) = 245 bytes. Below, stream is the same rows
    // compressed again, so its last four bytes are their Adler-32.
    const std::vector<uint8_t> rows = bvtest::inflateIdat(file);
    const std::vector<uint8_t> stream = zlibOf(rows);
    auto trimmed = [](std::vector<uint8_t> bytes, size_t drop) {
        bytes.resize(bytes.size() - drop);
        return bytes;
    };
    auto extended = [](std::vector<uint8_t> bytes, std::vector<uint8_t> more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return bytes;
    };
    // the rows as one stored block, then `extra` more bytes, then a block of the reserved type
    // (or a copy from before the start)
    auto faultAfter = [&](size_t extra, bool farCopy = false) {
        std::vector<uint8_t> stored = rows;
        // With extra at 0 the stored block ends exactly with the rows, and the reader goes on to
        // the next block header and meets the fault. With 50 the rows are complete while the block
        // still has bytes left, so the fault is not reached.
        stored.resize(rows.size() + extra, 7);
        const auto length = static_cast<uint16_t>(stored.size());
        BitWriter bits;
        // Header bits of a stored block that is not the last. Its 16-bit length follows
        // byte-aligned, low byte first, and then the complement: 245 + 50 = 295 is 0x0127 and
        // gives 27 01 D8 FE.
        bits.put(0, 3);
        bits.bytesAligned({static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(~length), static_cast<uint8_t>(~length >> 8)});
        bits.bytesAligned(stored);
        // The 7-bit code 1 is symbol 257, a copy of 3. Distance code 16 starts at 257 and has 7
        // extra bits, so 257 + 43 = 300, more than the 245 bytes of rows.
        if (farCopy) // fixed codes: a copy of 3 from 300 bytes back, then the end of the block
            bits.put(1, 1), bits.put(1, 2), bits.code(1, 7), bits.code(16, 5), bits.put(43, 7),
                bits.code(0, 7);
        else
            bits.put(1, 1), bits.put(3, 2);
        return withStream(file, zlibWrapped(bits.bytes));
    };
    auto badChecksum = stream;
    badChecksum.back() ^= 0x40;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool decodes;
    };
    // A missing checksum is accepted, a wrong one is not. Chunks whose type starts with a small
    // letter are ancillary and may be skipped. Position 2 lies after the pixels only while the
    // file has a single IDAT.
    const Case cases[] = {
        {"stream without its checksum", withStream(file, trimmed(stream, 4)), true},
        {"more data than the rows need", withStream(file, zlibOf(extended(rows, {0, 9, 9}))), true},
        {"bytes after the stream", withStream(file, extended(stream, {1, 2, 3})), true},
        {"ancillary chunk with a bad CRC", withChunk(file, 1, "tEXt", {'a', 0, 'b'}, true), true},
        {"old private index", withChunk(file, 1, "bvIX", {1, 2, 3, 4}), true},
        {"ancillary chunk after the pixels", withChunk(file, 2, "tIME", {7, 0, 1, 1, 0, 0, 0}),
         true},
        {"fault in the data past the rows", faultAfter(50), true},
        {"checksum mismatch", withStream(file, badChecksum), false},
        {"block of a reserved type right after the rows", faultAfter(0), false},
        // zlib stops at the first symbol past the rows that would make output
        {"copy from before the start right after the rows", faultAfter(0, true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image ours, expected;
        std::string error;
        ASSERT_EQ(referenceDecode(c.file, expected), c.decodes);
        EXPECT_EQ(readWithOurs(c.file, ours, error),
                  c.decodes ? PngRead::Decoded : PngRead::Refused)
            << error;
        if (c.decodes)
            expectSamePicture(ours, expected);
        else
            EXPECT_TRUE(ours.empty() && ours.pixels.empty());
    }
}

TEST(PngReaderTest, RefusesDamagedFilesWithTheReason) {
    const int w = 10, h = 6;
    const std::vector<uint8_t> file = spngFile(w, h, 3, SPNG_FILTER_CHOICE_ALL);
    const auto chunks = bvtest::pngChunks(file);
    // The offset `at` points to the chunk's length field, so the data starts 8 bytes later and the
    // CRC idatSize bytes after that.
    const size_t idatAt = chunks[1].at, idatSize = chunks[1].data.size();
    const std::vector<uint8_t> rows = bvtest::inflateIdat(file);
    auto cut = [](std::vector<uint8_t> bytes, size_t keep) {
        bytes.resize(keep);
        return bytes;
    };
    auto flip = [](std::vector<uint8_t> bytes, size_t at) {
        bytes[at] ^= 0x04;
        return bytes;
    };
    auto withFilter = [&](uint8_t filter) {
        auto r = rows;
        // A filtered row is 1 + 10 * 3 = 31 bytes, so index 93 is the filter byte of row 3,
        // counted from 0. PNG defines filters 0 to 4.
        r[3 * (w * 3 + 1)] = filter;
        return withStream(file, zlibOf(r));
    };
    BitWriter reservedBlock; // final block of the reserved type 3
    reservedBlock.put(1, 1), reservedBlock.put(3, 2);
    BitWriter farBack; // fixed codes: the literal 'A', then a copy of 3 from 100 bytes back
    farBack.put(1, 1), farBack.put(1, 2);
    // Literals 0 to 143 have 8-bit codes starting at 0x30. Distance code 13 starts at 97 with 5
    // extra bits, so 97 + 3 = 100, while only one byte has been produced.
    farBack.code(0x30 + 'A', 8), farBack.code(1, 7), farBack.code(13, 5), farBack.put(3, 5);
    farBack.code(0, 7);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* reason;
    };
    // Each reason is a part of the expected message. Dropping 3 bytes leaves IEND with one of its
    // four CRC bytes. In the bad header 0x79 names method 9, where zlib allows only 8. The
    // 16000x16000 picture passes the size limits that 16000x16001 breaks, but would need 16000 *
    // 64001 = 1,024,016,000 bytes of rows from no data.
    const Case cases[] = {
        {"cut in the pixel data", cut(file, idatAt + 8 + idatSize / 2), "truncated"},
        {"no IEND", cut(file, chunks[2].at), "truncated (no complete IEND"},
        {"IEND cut short", cut(file, file.size() - 3), "truncated"},
        {"IDAT CRC mismatch", flip(file, idatAt + 8 + idatSize), "CRC mismatch in IDAT"},
        {"IEND CRC mismatch", flip(file, file.size() - 1), "CRC mismatch in IEND"},
        {"bad zlib header", withStream(file, {0x79, 0x01, 1, 0, 0, 0xff, 0xff}), "zlib header"},
        {"reserved block type", withStream(file, zlibWrapped(reservedBlock.bytes)),
         "invalid block"},
        {"copy from before the start", withStream(file, zlibWrapped(farBack.bytes)),
         "too far back"},
        {"pixel data a byte short", withStream(file, zlibOf(cut(rows, rows.size() - 1))),
         "ends early"},
        {"pixel data a row short", withStream(file, zlibOf(cut(rows, rows.size() - (w * 3 + 1)))),
         "ends early"},
        {"no pixel data at all", withStream(file, {}), "ends early"},
        {"unknown filter", withFilter(5), "unknown filter 5 on row 3"},
        {"wider than allowed", bvtest::pngFromFiltered(MaxImageSide + 1, 1, 2, {}),
         "unsupported picture size"},
        {"more pixels than allowed", bvtest::pngFromFiltered(16000, 16001, 2, {}),
         "unsupported picture size"},
        {"more pixels than its bytes can hold", bvtest::pngFromFiltered(16000, 16000, 6, {}),
         "cannot hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a picture in it, so the checks below prove that a refusal clears what was
        // there.
        Image ours = bvtest::makePage(3, 3, 4);
        std::string error;
        EXPECT_EQ(readWithOurs(c.file, ours, error), PngRead::Refused);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(ours.empty() && ours.pixels.empty());
        Image expected;
        EXPECT_FALSE(referenceDecode(c.file, expected)); // every reader refuses these
    }
}
