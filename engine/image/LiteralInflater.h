#pragma once
// A fast inflater for the zlib streams LiteralDeflater writes: dynamic-Huffman or stored blocks
// holding literals only. A table step decodes up to three literals at once, which a general
// inflater cannot afford to do because it must also expect lengths and distances.
//
// It decides nothing about broken data: for anything it does not expect (a fixed-Huffman block,
// a length symbol, a header it does not like, a stream that is short, long or fails its
// checksum) inflate() returns false and the caller hands the whole stream to a general inflater,
// which gives the verdict.

#include <cstddef>
#include <cstdint>

namespace bv::detail {

class LiteralInflater {
public:
    // Where a block that uses the same code as the block before it begins: its first bit in the
    // stream (from the zlib header on) and its first byte of output. Such a pair is decoded as
    // two interleaved streams, which keeps the CPU busy while each waits on its table lookups.
    struct BlockStart {
        uint64_t streamBit;
        uint64_t outputOffset;
    };

    // True when `in` is one whole zlib stream (nothing after its Adler-32), of the kinds above,
    // that inflates to exactly `outSize` bytes with a matching checksum. `out` is scratch on
    // false. Never reads or writes outside the two ranges. `starts` (increasing) are hints:
    // a wrong one costs speed only, or a false return, never a wrong true.
    bool inflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize,
                 const BlockStart* starts = nullptr, size_t startCount = 0);

    // Bits a single table step sees; codes up to this long take no slow path.
    static constexpr int TableBits = 12;

private:
    struct BitReader;

    // Reads a dynamic block's code lengths after its first three bits; `lengths` holds 286.
    static bool readDynamicHeader(BitReader& reader, uint8_t* lengths, int& literalCount);
    bool buildTables(const uint8_t* lengths, int count);
    bool decodeBlock(BitReader& reader, uint8_t*& out, uint8_t* outEnd);
    // Decodes the block `a` is in and the block `b` is in, which share the tables, to their
    // ends; each output pointer stays below its end.
    bool decodePair(BitReader& a, uint8_t*& outA, uint8_t* endA, BitReader& b, uint8_t*& outB,
                    uint8_t* endB);
    int decodeLongCode(BitReader& reader) const;

    // bits 0-5: bits used, 6-7: literals in the entry (0: not plain literals, see decodeBlock),
    // 8-31: the literals, first in the low byte
    uint32_t steps_[1u << TableBits];
    // one symbol per entry: symbol | length << 9, or LongCode for a prefix of a longer code
    uint16_t symbols_[1u << TableBits];
    // canonical decoding of codes longer than TableBits
    uint16_t lengthCounts_[16];
    uint16_t sortedSymbols_[288];
};

} // namespace bv::detail
