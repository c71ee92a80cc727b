/*
 * Checks the literal-only inflater against libdeflate, which serves as the reference. Streams come
 * from the project's own literal coder, with the block starts it reports as hints, and from zlib;
 * each goes through both inflaters. The fast one may refuse a stream, but when it accepts, the
 * reference must accept too and give the same bytes. Further tests damage streams and hints, and
 * the last one goes through whole PNG files, where a damaged index chunk must not change the
 * picture.
 */
#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <random>

#include "engine/image/ImageCodec.h"
#include "engine/image/LiteralDeflater.h"
#include "engine/image/LiteralInflater.h"
#include "engine/image/PngInternal.h"
#include "tests/image/TestImages.h"

using namespace bv;
using detail::LiteralInflater;

namespace {

// The expected bytes, their coded form and the hints belonging to it. A hint pairs a bit position
// in the stream with an offset in the output.
struct Stream {
    std::vector<uint8_t> data;  // what was coded
    std::vector<uint8_t> zlib;
    std::vector<LiteralInflater::BlockStart> starts;
};

// Our coder, `data` fed in pieces of about `piece` bytes (each piece one code).
Stream literalStream(std::vector<uint8_t> data, size_t piece) {
    Stream s;
    detail::LiteralDeflater deflater(data.size());
    for (size_t at = 0; at < data.size(); at += piece) {
        const size_t n = std::min(piece, data.size() - at);
        // The last argument is true only for the final piece, so data must not be empty. With 10
        // bytes and pieces of 4, the calls pass 4, 4 and 2 bytes.
        deflater.add(data.data() + at, n, at + n == data.size());
    }
    deflater.finish();
    s.zlib.assign(deflater.data(), deflater.data() + deflater.size());
    for (const auto& split : deflater.splits())
        s.starts.push_back({split.streamBit, split.dataOffset});
    // Moved only now, because the deflater was reading from this vector.
    s.data = std::move(data);
    return s;
}

std::vector<uint8_t> zlibStream(const std::vector<uint8_t>& data, int level, int strategy) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
    // deflateBound gives room for the worst case, so a single call with Z_FINISH completes the
    // stream. total_out then gives its real length.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<uint8_t*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Bytes like filtered camera noise (peaked at 0), flat, few-valued, or all one value.
std::vector<uint8_t> sampleData(size_t size, int kind, std::mt19937& rng) {
    std::vector<uint8_t> d(size);
    std::normal_distribution<double> noise(0, kind == 0 ? 3.0 : 40.0);
    for (auto& b : d) {
        switch (kind) {
        case 0:
        case 1:
            // Rounded to an integer first so that negative noise wraps, -1 becoming 255, as
            // differences do in filtered rows. Converting a negative double straight to a byte
            // would be undefined.
            b = static_cast<uint8_t>(static_cast<int>(std::lround(noise(rng))));
            break;
        case 2:
            b = static_cast<uint8_t>(rng());
            break;
        case 3:
            // Gives only the values 0, 70 and 140.
            b = static_cast<uint8_t>(rng() % 3 * 70);
            break;
        default:
            b = 17;
        }
    }
    return d;
}

struct Inflated {
    bool ours;
    bool general;
    std::vector<uint8_t> oursOut, generalOut;
};

Inflated inflateBoth(const std::vector<uint8_t>& zlib, size_t outSize,
                     const std::vector<LiteralInflater::BlockStart>& starts = {}) {
    // One inflater serves all calls, so anything left over from an earlier stream, even a refused
    // one, would show up in a later comparison.
    static auto inflater = std::make_unique<LiteralInflater>();
    Inflated r;
    r.oursOut.assign(outSize, 0);
    r.ours = inflater->inflate(zlib.data(), zlib.size(), r.oursOut.data(), outSize,
                               starts.data(), starts.size());
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    r.generalOut.assign(outSize, 0);
    // With no place given for the actual size, libdeflate succeeds only if the output fills
    // outSize exactly, so both inflaters are asked the same question.
    r.general = libdeflate_zlib_decompress(d, zlib.data(), zlib.size(), r.generalOut.data(),
                                           outSize, nullptr) == LIBDEFLATE_SUCCESS;
    libdeflate_free_decompressor(d);
    return r;
}

// A yes from us is always libdeflate's yes with the same bytes.
void expectNoFalseYes(const Inflated& r) {
    // Deliberately one-sided: a refusal by the fast inflater passes whatever libdeflate says.
    // Tests that need an acceptance must check for it themselves.
    if (r.ours) {
        ASSERT_TRUE(r.general);
        ASSERT_TRUE(r.oursOut == r.generalOut);
    }
}

// Bits count from the lowest bit of each byte, as in deflate, and the value goes in lowest bit
// first. Bit 17 with value 3 and count 2 sets bits 1 and 2 of byte 2.
void setBits(std::vector<uint8_t>& bytes, size_t bit, uint32_t value, int count) {
    for (int i = 0; i < count; ++i, ++bit) {
        const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
        bytes[bit / 8] = static_cast<uint8_t>(((value >> i) & 1) ? bytes[bit / 8] | mask
                                                                 : bytes[bit / 8] & ~mask);
    }
}

} // namespace

// Our streams of every shape, with and without the pair hints, and zlib's Huffman-only streams
// (codes up to 15 bits, stored blocks for incompressible data): all decode as libdeflate does.
TEST(LiteralInflaterTest, MatchesLibdeflateOnRandomLiteralStreams) {
    std::mt19937 rng(41);
    int paired = 0, zlibTaken = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The first ten rounds use sizes 1 to 10 for the shortest streams; later ones go up to
        // 90000 bytes. The piece size is drawn separately and may exceed the data, which then
        // makes one piece.
        const size_t size = round < 10 ? static_cast<size_t>(round + 1) : 1 + rng() % 90000;
        const auto data = sampleData(size, round % 5, rng);
        const Stream s = literalStream(data, 1 + rng() % 70000);
        for (bool hinted : {true, false}) {
            const Inflated r = inflateBoth(s.zlib, data.size(), hinted ? s.starts : decltype(s.starts){});
            ASSERT_TRUE(r.general);
            ASSERT_TRUE(r.ours);
            ASSERT_TRUE(r.oursOut == data);
        }
        // Counts the rounds whose stream had block starts, since without any the hinted and
        // unhinted runs are the same.
        paired += !s.starts.empty();

        const Inflated z = inflateBoth(zlibStream(data, 6, Z_HUFFMAN_ONLY), data.size());
        ASSERT_TRUE(z.general);
        // The fast inflater may decline zlib's streams, so only a wrong acceptance fails here.
        expectNoFalseYes(z);
        zlibTaken += z.ours;
    }
    // Without these two counts the test could pass while hints hardly occurred or zlib's streams
    // were nearly all refused.
    EXPECT_GT(paired, 20);
    EXPECT_GT(zlibTaken, 50);
}

TEST(LiteralInflaterTest, GivesUpOnWhatItDoesNotTake) {
    std::mt19937 rng(5);
    const Stream s = literalStream(sampleData(5000, 0, rng), 5000);
    const size_t n = s.data.size();
    auto cut = [](std::vector<uint8_t> v, size_t keep) {
        v.resize(keep);
        return v;
    };
    auto withByte = [](std::vector<uint8_t> v) {
        v.push_back(0);
        return v;
    };
    auto flipped = [](std::vector<uint8_t> v, size_t at) {
        v[at] ^= 0x40;
        return v;
    };
    // header fields after the zlib header: BFINAL 1 bit, BTYPE 2, HLIT 5, HDIST 5, HCLEN 4, then
    // the code-length code lengths, 3 bits each
    auto withBits = [](std::vector<uint8_t> v, size_t bit, uint32_t value, int count) {
        setBits(v, bit, value, count);
        return v;
    };
    // A pattern repeating every 7 bytes makes zlib's default strategy use string matches.
    std::vector<uint8_t> repeats(4000);
    for (size_t i = 0; i < repeats.size(); ++i)
        repeats[i] = static_cast<uint8_t>(i % 7);
    struct Case {
        const char* name;
        std::vector<uint8_t> zlib;
        size_t outSize;
    };
    // Bit numbers include the 16-bit zlib header: BTYPE starts at 17, HLIT at 19, HCLEN at 29 and
    // the code lengths at 33. HLIT 30 means 287 literal codes where 286 is the most allowed. Octal
    // 0111 sets three lengths to 1, though only two one-bit codes can exist. HCLEN 0 leaves four
    // lengths, and the value 2 makes them 2, 0, 0, 0, a lone two-bit code that is incomplete.
    const Case cases[] = {
        {"stream longer than the output", s.zlib, n - 1},
        {"stream shorter than the output", s.zlib, n + 1},
        {"nothing but the zlib header", cut(s.zlib, 2), n},
        {"stream cut in its data", cut(s.zlib, s.zlib.size() / 2), n},
        {"stream cut in its checksum", cut(s.zlib, s.zlib.size() - 1), n},
        {"a byte after the checksum", withByte(s.zlib), n},
        {"checksum wrong", flipped(s.zlib, s.zlib.size() - 1), n},
        {"preset dictionary flag", withBits(s.zlib, 13, 1, 1), n},
        {"fixed-Huffman block", withBits(s.zlib, 17, 1, 2), n},
        {"reserved block type", withBits(s.zlib, 17, 3, 2), n},
        {"too many literal codes", withBits(s.zlib, 19, 30, 5), n},
        {"over-subscribed code-length code", withBits(s.zlib, 33, 0111, 9), n},
        {"incomplete code-length code", withBits(withBits(s.zlib, 29, 0, 4), 33, 2, 12), n},
        {"string matches", zlibStream(repeats, 6, Z_DEFAULT_STRATEGY), repeats.size()},
        {"fixed codes from zlib", zlibStream(repeats, 6, Z_FIXED), repeats.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Inflated r = inflateBoth(c.zlib, c.outSize);
        EXPECT_FALSE(r.ours);
    }
    // the general inflater still reads the ones that are sound
    EXPECT_TRUE(inflateBoth(cases[13].zlib, repeats.size()).general);
    // Indexes 13 and 14 are the two zlib streams at the end of the table, so a case inserted
    // before them shifts these numbers.
    EXPECT_TRUE(inflateBoth(cases[14].zlib, repeats.size()).general);
}

// Hints that lie cost a false return at worst; the right ones decode.
TEST(LiteralInflaterTest, WrongBlockStartsNeverGiveWrongData) {
    std::mt19937 rng(8);
    const Stream s = literalStream(sampleData(150000, 0, rng), 75000);
    // The cases below alter the second hint and swap it with the first, so exactly two are needed.
    ASSERT_EQ(s.starts.size(), 2u);
    const auto good = s.starts;
    auto shifted = [&](int64_t bits, int64_t bytes) {
        auto v = good;
        // The sum is done in signed arithmetic so that negative shifts move a hint back.
        v[1].streamBit = static_cast<uint64_t>(static_cast<int64_t>(v[1].streamBit) + bits);
        v[1].outputOffset = static_cast<uint64_t>(static_cast<int64_t>(v[1].outputOffset) + bytes);
        return v;
    };
    using Starts = std::vector<LiteralInflater::BlockStart>;
    const std::pair<const char*, Starts> cases[] = {
        {"right", good},
        {"one bit late", shifted(1, 0)},
        {"one bit early", shifted(-1, 0)},
        {"one byte of output late", shifted(0, 1)},
        {"one byte of output early", shifted(0, -1)},
        {"past the end of the stream", shifted(int64_t{1} << 40, 0)},
        {"past the end of the output", shifted(0, int64_t{1} << 40)},
        {"the first block's own start", Starts{{16, 1}}},
        {"out of order", Starts{good[1], good[0]}},
        {"every bit at zero output", Starts(3, {0, 0})},
    };
    for (const auto& [name, starts] : cases) {
        SCOPED_TRACE(name);
        const Inflated r = inflateBoth(s.zlib, s.data.size(), starts);
        expectNoFalseYes(r);
        EXPECT_TRUE(r.general);
    }
    // The loop above would also pass if every stream were refused, so the correct hints are
    // required to succeed here.
    EXPECT_TRUE(inflateBoth(s.zlib, s.data.size(), good).ours);

    // bit flips in a paired stream
    for (int round = 0; round < 300; ++round) {
        // Each round starts from the intact stream, so it carries exactly one flipped bit, while
        // the hints stay correct for the undamaged data.
        std::vector<uint8_t> bytes = s.zlib;
        bytes[rng() % bytes.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
        expectNoFalseYes(inflateBoth(bytes, s.data.size(), good));
    }
}

// The index chunk is only a hint: damaged or missing, the picture is libspng's.
TEST(LiteralInflaterTest, DamagedIndexChunkLeavesThePictureAlone) {
    const Image page = bvtest::makePage(200, 120, 4, 3);
    std::vector<uint8_t> file;
    ASSERT_TRUE(encodePng(page, file, {1, PngStrategy::Default, PngFilter::Up,
                                       PngCompressor::Literals}));
    auto chunks = bvtest::pngChunks(file);
    // Confirms that the encoder wrote the index directly after the IHDR, as the cases below take
    // its data from chunks[1].
    ASSERT_EQ(chunks[1].type, detail::SplitIndexChunk);
    // Copies the file chunk by chunk, replacing only the index data. appendChunk always writes a
    // matching CRC, so altered entries get past that check; with mendCrc false the first CRC byte,
    // after 4 length bytes, 4 type bytes and the data, is spoiled.
    auto rebuilt = [&](std::vector<uint8_t> index, bool mendCrc) {
        std::vector<uint8_t> out(file.begin(), file.begin() + 8);
        for (const auto& c : chunks) {
            if (c.type != detail::SplitIndexChunk) {
                bvtest::appendChunk(out, c.type.c_str(), c.data);
                continue;
            }
            const size_t at = out.size();
            bvtest::appendChunk(out, c.type.c_str(), index);
            if (!mendCrc)
                out[at + 8 + index.size()] ^= 1;
        }
        return out;
    };
    std::vector<uint8_t> garbage = chunks[1].data;
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(garbage[i] * 7 + i);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"as written", file},
        {"bad CRC", rebuilt(chunks[1].data, false)},
        {"garbage entries", rebuilt(garbage, true)},
        {"empty", rebuilt({}, true)},
        {"a ragged length", rebuilt(std::vector<uint8_t>(chunks[1].data.begin(),
                                                         chunks[1].data.end() - 3),
                                    true)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Image back;
        ASSERT_TRUE(decodeImage(bytes, back));
        // PNG is lossless, so the pixels must equal the source page exactly, whether or not the
        // index could be used.
        EXPECT_TRUE(back.pixels == page.pixels);
    }
}
