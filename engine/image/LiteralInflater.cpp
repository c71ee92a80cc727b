#include "engine/image/LiteralInflater.h"

#include <isa-l/igzip_lib.h>

#include <cassert>
#include <cstring>

#include "engine/image/PngInternal.h"

namespace bv::detail {
namespace {

constexpr int TableBits = LiteralInflater::TableBits;
constexpr uint32_t TableSize = 1u << TableBits;
constexpr uint32_t TableMask = TableSize - 1;
constexpr uint16_t LongCode = 0xffff;
constexpr int EndOfBlock = 256;
constexpr int MaxCodeLength = 15;
constexpr uint32_t LiteralCountMask = 3u << 6;
constexpr uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                         11, 4,  12, 3, 13, 2, 14, 1, 15};

inline uint64_t loadLe64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

inline void storeLe32(uint8_t* p, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    std::memcpy(p, &v, 4);
}

uint32_t reverseBits(uint32_t code, int length) {
    uint32_t reversed = 0;
    for (int b = 0; b < length; ++b)
        reversed |= ((code >> b) & 1u) << (length - 1 - b);
    return reversed;
}

// The share of the code space the lengths take, in units of 2^-15: 1 << 15 for a complete code.
uint32_t codeSpace(const uint8_t* lengths, int count) {
    uint32_t used = 0;
    for (int i = 0; i < count; ++i)
        if (lengths[i])
            used += 1u << (MaxCodeLength - lengths[i]);
    return used;
}

} // namespace

// LSB-first bits. Past the end of the input it feeds zeros and counts them, so a decode that
// used any of them is caught by overrun() rather than by a check on every refill.
struct LiteralInflater::BitReader {
    const uint8_t* in;
    const uint8_t* end;
    uint64_t bits = 0;
    int count = 0;       // valid bits in `bits`
    size_t padding = 0;  // zero bytes fed after the end

    // Leaves more than 56 bits.
    void refill() {
        if (end - in >= 8) {
            // the bytes not counted this time are loaded again, in the same place, next time
            bits |= loadLe64(in) << count;
            in += (63 - count) >> 3;
            count |= 56;
            return;
        }
        while (count <= 56) {
            if (in < end)
                bits |= uint64_t{*in++} << count;
            else
                ++padding;
            count += 8;
        }
    }
    uint32_t take(int n) {
        assert(n <= count);
        const uint32_t v = static_cast<uint32_t>(bits & ((uint64_t{1} << n) - 1));
        bits >>= n;
        count -= n;
        return v;
    }
    void drop(int n) {
        assert(n <= count);
        bits >>= n;
        count -= n;
    }
    bool overrun() const { return padding * 8 > static_cast<size_t>(count); }
    uint64_t bitPosition(const uint8_t* start) const {
        return (static_cast<uint64_t>(in - start) + padding) * 8 - static_cast<uint64_t>(count);
    }

    // Skips to the next byte boundary and returns where it is, or null past the end.
    const uint8_t* alignedPosition() {
        drop(count & 7);
        const size_t buffered = static_cast<size_t>(count) / 8;
        if (padding > buffered)
            return nullptr;
        return in - (buffered - padding);
    }
    void restartAt(const uint8_t* p) {
        in = p;
        bits = 0;
        count = 0;
        padding = 0;
    }
};

bool LiteralInflater::buildTables(const uint8_t* lengths, int count) {
    if (!lengths[EndOfBlock] || codeSpace(lengths, count) != 1u << MaxCodeLength)
        return false;
    uint16_t counts[MaxCodeLength + 1] = {};
    for (int s = 0; s < count; ++s)
        ++counts[lengths[s]];
    counts[0] = 0;
    uint32_t next[MaxCodeLength + 1] = {};
    uint16_t offsets[MaxCodeLength + 1] = {};
    for (int len = 1, code = 0; len <= MaxCodeLength; ++len) {
        code = (code + counts[len - 1]) << 1;
        next[len] = static_cast<uint32_t>(code);
        offsets[len] = static_cast<uint16_t>(offsets[len - 1] + counts[len - 1]);
    }
    std::memcpy(lengthCounts_, counts, sizeof counts);

    // a complete code covers every entry, each either by a short code or as a long code's prefix
    for (int s = 0; s < count; ++s) {
        const int len = lengths[s];
        if (!len)
            continue;
        sortedSymbols_[offsets[len]++] = static_cast<uint16_t>(s);
        const uint32_t code = reverseBits(next[len]++, len);
        if (len <= TableBits) {
            const uint16_t entry = static_cast<uint16_t>(s | len << 9);
            for (uint32_t i = code; i < TableSize; i += 1u << len)
                symbols_[i] = entry;
        } else {
            symbols_[code & TableMask] = LongCode;
        }
    }

    for (uint32_t i = 0; i < TableSize; ++i) {
        const uint16_t first = symbols_[i];
        if (first == LongCode || (first & 511) >= EndOfBlock) {
            steps_[i] = 0;
            continue;
        }
        uint32_t literals = first & 255u;
        int used = first >> 9, n = 1;
        // the entry at i >> used is right only for a code that fits in the bits left
        for (; n < 3; ++n) {
            const uint16_t more = symbols_[i >> used];
            if (more == LongCode || (more & 511) >= EndOfBlock || (more >> 9) > TableBits - used)
                break;
            literals |= uint32_t{more & 255u} << (8 * n);
            used += more >> 9;
        }
        steps_[i] = static_cast<uint32_t>(used) | static_cast<uint32_t>(n) << 6 | literals << 8;
    }
    return true;
}

int LiteralInflater::decodeLongCode(BitReader& reader) const {
    // canonical decoding a bit at a time: codes this long are rare
    uint64_t bits = reader.bits;
    int code = 0, first = 0, index = 0;
    for (int len = 1; len <= MaxCodeLength; ++len) {
        code |= static_cast<int>(bits & 1);
        bits >>= 1;
        const int n = lengthCounts_[len];
        if (code - first < n) {
            reader.drop(len);
            return sortedSymbols_[index + code - first];
        }
        index += n;
        first = (first + n) << 1;
        code <<= 1;
    }
    return -1;
}

bool LiteralInflater::readDynamicHeader(BitReader& reader, uint8_t* literalLengths,
                                        int& literalCountOut) {
    reader.refill();
    const int literalCount = static_cast<int>(reader.take(5)) + 257;
    const int distanceCount = static_cast<int>(reader.take(5)) + 1;
    const int codeLengthCount = static_cast<int>(reader.take(4)) + 4;
    if (literalCount > 286 || distanceCount > 30)
        return false;

    uint8_t clLengths[19] = {};
    for (int i = 0; i < codeLengthCount; ++i) {
        reader.refill();
        clLengths[CodeLengthOrder[i]] = static_cast<uint8_t>(reader.take(3));
    }
    if (reader.overrun() || codeSpace(clLengths, 19) != 1u << MaxCodeLength)
        return false;
    // the code-length code: 7 bits at most, so one table of symbol | length << 5
    uint8_t clTable[128];
    {
        int counts[8] = {}, next[8] = {};
        for (uint8_t len : clLengths)
            ++counts[len];
        counts[0] = 0;
        for (int len = 1, code = 0; len < 8; ++len) {
            code = (code + counts[len - 1]) << 1;
            next[len] = code;
        }
        for (int s = 0; s < 19; ++s) {
            const int len = clLengths[s];
            if (!len)
                continue;
            for (uint32_t i = reverseBits(static_cast<uint32_t>(next[len]++), len); i < 128;
                 i += 1u << len)
                clTable[i] = static_cast<uint8_t>(s | len << 5);
        }
    }

    uint8_t lengths[286 + 30];
    const int total = literalCount + distanceCount;
    for (int i = 0; i < total;) {
        reader.refill();
        const uint8_t e = clTable[reader.bits & 127];
        reader.drop(e >> 5);
        const int symbol = e & 31;
        if (symbol < 16) {
            lengths[i++] = static_cast<uint8_t>(symbol);
            continue;
        }
        uint8_t value = 0;
        int repeat;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value = lengths[i - 1];
            repeat = 3 + static_cast<int>(reader.take(2));
        } else if (symbol == 17) {
            repeat = 3 + static_cast<int>(reader.take(3));
        } else {
            repeat = 11 + static_cast<int>(reader.take(7));
        }
        if (repeat > total - i)
            return false;
        std::memset(lengths + i, value, static_cast<size_t>(repeat));
        i += repeat;
    }
    if (reader.overrun())
        return false;

    // distances are never used here, but the code must still be one a general inflater takes:
    // none, a single one-bit code, or a complete code
    const uint8_t* distances = lengths + literalCount;
    const uint32_t space = codeSpace(distances, distanceCount);
    int used = 0;
    for (int i = 0; i < distanceCount; ++i)
        used += distances[i] != 0;
    const bool singleOneBit = used == 1 && space == 1u << (MaxCodeLength - 1);
    if (space != 0 && !singleOneBit && space != 1u << MaxCodeLength)
        return false;
    std::memcpy(literalLengths, lengths, static_cast<size_t>(literalCount));
    literalCountOut = literalCount;
    return true;
}

bool LiteralInflater::decodeBlock(BitReader& reader, uint8_t*& outRef, uint8_t* outEnd) {
    const uint32_t* steps = steps_;
    uint8_t* out = outRef;
    for (;;) {
        // the fast path: whole input words, and room for four steps of three literals and the
        // spare byte each store writes
        const uint8_t* in = reader.in;
        if (reader.end - in >= 8 && outEnd - out >= 16) {
            uint64_t bits = reader.bits | loadLe64(in) << reader.count;
            in += (63 - reader.count) >> 3;
            int count = reader.count | 56;
            bool special = false;
            // four steps of at most TableBits bits each fit in the 56 bits refilled
            for (int k = 0; k < 4; ++k) {
                const uint32_t e = steps[bits & TableMask];
                if (!(e & LiteralCountMask)) {
                    special = true;
                    break;
                }
                storeLe32(out, e >> 8);
                out += (e >> 6) & 3;
                bits >>= e & 63;
                count -= static_cast<int>(e & 63);
            }
            reader.in = in;
            reader.bits = bits;
            reader.count = count;
            if (!special)
                continue;
        }

        // one symbol the careful way: the end of the block, a long code, something we do not
        // take, or the last bytes of the input or output
        reader.refill();
        const uint16_t entry = symbols_[reader.bits & TableMask];
        int symbol;
        if (entry == LongCode) {
            symbol = decodeLongCode(reader);
        } else {
            symbol = entry & 511;
            reader.drop(entry >> 9);
        }
        if (symbol < 0 || symbol > EndOfBlock || reader.overrun())
            return false;
        if (symbol == EndOfBlock) {
            outRef = out;
            return true;
        }
        if (out == outEnd)
            return false;
        *out++ = static_cast<uint8_t>(symbol);
    }
}

bool LiteralInflater::decodePair(BitReader& a, uint8_t*& outA, uint8_t* endA, BitReader& b,
                                 uint8_t*& outB, uint8_t* endB) {
    const uint32_t* steps = steps_;
    uint8_t* oa = outA;
    uint8_t* ob = outB;
    // the two lookup chains do not depend on each other, so their latencies overlap
    while (a.end - a.in >= 8 && b.end - b.in >= 8 && endA - oa >= 16 && endB - ob >= 16) {
        uint64_t bitsA = a.bits | loadLe64(a.in) << a.count;
        uint64_t bitsB = b.bits | loadLe64(b.in) << b.count;
        a.in += (63 - a.count) >> 3;
        b.in += (63 - b.count) >> 3;
        int countA = a.count | 56, countB = b.count | 56;
        bool special = false;
        for (int k = 0; k < 4; ++k) {
            const uint32_t ea = steps[bitsA & TableMask];
            const uint32_t eb = steps[bitsB & TableMask];
            if (!(ea & LiteralCountMask) || !(eb & LiteralCountMask)) {
                special = true;
                break;
            }
            storeLe32(oa, ea >> 8);
            storeLe32(ob, eb >> 8);
            oa += (ea >> 6) & 3;
            ob += (eb >> 6) & 3;
            bitsA >>= ea & 63;
            bitsB >>= eb & 63;
            countA -= static_cast<int>(ea & 63);
            countB -= static_cast<int>(eb & 63);
        }
        a.bits = bitsA, a.count = countA;
        b.bits = bitsB, b.count = countB;
        if (special)
            break;
    }
    // the ends, one block after the other
    const bool ok = decodeBlock(a, oa, endA) && decodeBlock(b, ob, endB);
    outA = oa;
    outB = ob;
    return ok;
}

bool LiteralInflater::inflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                              const BlockStart* starts, size_t startCount) {
    // zlib header: deflate, window up to 32K, no preset dictionary, check bits right
    if (!in || !out || inSize < 2 + 4 || (in[0] & 0x0f) != 8 || (in[0] >> 4) > 7 ||
        (in[1] & 0x20) || (in[0] * 256u + in[1]) % 31 != 0)
        return false;
    const uint8_t* inEnd = in + inSize;
    BitReader reader{in + 2, inEnd};
    uint8_t* o = out;
    uint8_t* const outEnd = out + outSize;
    for (bool last = false; !last;) {
        reader.refill();
        last = reader.take(1) != 0;
        const uint32_t type = reader.take(2);
        if (reader.overrun())
            return false;
        if (type == 0) {
            const uint8_t* p = reader.alignedPosition();
            if (!p || inEnd - p < 4)
                return false;
            const uint32_t length = p[0] | uint32_t{p[1]} << 8;
            const uint32_t inverse = p[2] | uint32_t{p[3]} << 8;
            p += 4;
            if ((length ^ inverse) != 0xffff || static_cast<size_t>(inEnd - p) < length ||
                static_cast<size_t>(outEnd - o) < length)
                return false;
            if (length)
                std::memcpy(o, p, length);
            o += length;
            reader.restartAt(p + length);
        } else if (type == 2) {
            uint8_t lengths[286];
            int literalCount = 0;
            if (!readDynamicHeader(reader, lengths, literalCount))
                return false;
            const uint64_t produced = static_cast<uint64_t>(o - out);
            while (startCount && starts->outputOffset <= produced)
                ++starts, --startCount;
            // the next hinted block, if it is sound and shares this block's code
            BitReader partner{in, inEnd};
            bool paired = false, partnerLast = false;
            if (!last && startCount && starts->outputOffset <= outSize &&
                starts->streamBit / 8 < inSize &&
                starts->streamBit > reader.bitPosition(in)) {
                partner.restartAt(in + starts->streamBit / 8);
                partner.refill();
                partner.drop(static_cast<int>(starts->streamBit & 7));
                partnerLast = partner.take(1) != 0;
                uint8_t partnerLengths[286];
                int partnerCount = 0;
                paired = partner.take(2) == 2 && !partner.overrun() &&
                         readDynamicHeader(partner, partnerLengths, partnerCount) &&
                         partnerCount == literalCount &&
                         std::memcmp(partnerLengths, lengths, static_cast<size_t>(literalCount)) ==
                             0;
            }
            if (!buildTables(lengths, literalCount))
                return false;
            if (paired) {
                uint8_t* partnerOut = out + starts->outputOffset;
                // this block must end exactly where the partner begins, in bits and in bytes
                if (!decodePair(reader, o, partnerOut, partner, partnerOut, outEnd) ||
                    o != out + starts->outputOffset ||
                    reader.bitPosition(in) != starts->streamBit)
                    return false;
                reader = partner;
                o = partnerOut;
                last = partnerLast;
                ++starts, --startCount;
            } else if (!decodeBlock(reader, o, outEnd)) {
                return false;
            }
        } else {
            return false;
        }
    }
    const uint8_t* p = reader.alignedPosition();
    if (!p || inEnd - p != 4 || o != outEnd)
        return false;
    return isal_adler32(1, out, outSize) == readBe32(p);
}

} // namespace bv::detail
