#pragma once
// A zlib stream of literals only: each block gets its own Huffman code and no string matching
// is tried. Camera pictures are sensor noise after filtering, where matches are rare and finding
// them is most of a general compressor's time; this codes them several times faster, to about
// the size zlib's Huffman-only strategy gives.
//
// Feed blocks in order with add(), then finish(); the stream is whole once finish() returns.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bv::detail {

struct CodeLengthToken {
    uint8_t symbol, extra, extraBits;
};

class LiteralDeflater {
public:
    // Where a block that shares the previous block's code begins: its first bit in the stream
    // (the zlib header included) and its first byte of data.
    struct Split {
        uint64_t streamBit;
        uint64_t dataOffset;
    };

    // `expectedBytes`: a guess at the stream's size, to avoid regrowing.
    explicit LiteralDeflater(size_t expectedBytes);

    // Codes `size` bytes (at least one) under one Huffman code, as one deflate block or, when
    // large, two halves recorded in splits(); `last` marks the final one.
    void add(const uint8_t* data, size_t size, bool last);
    // Writes the Adler-32 trailer; add(.., true) must have been called.
    void finish();

    const uint8_t* data() const { return buffer_.get(); }
    size_t size() const { return used_; }
    const std::vector<Split>& splits() const { return splits_; }

private:
    struct BlockCode {
        uint8_t lengths[257 + 1];
        uint16_t codes[257];
        std::vector<CodeLengthToken> tokens;
        uint8_t clLengths[19];
        uint16_t clCodes[19];
        int clCount;
    };

    void writeBlock(const BlockCode& code, const uint8_t* data, size_t size, bool last);
    void putBits(uint32_t bits, int count);
    void flushBits();
    void reserve(size_t bytes);

    std::unique_ptr<uint8_t[]> buffer_; // left uninitialised: only written bytes are touched
    size_t capacity_ = 0;
    size_t used_ = 0;
    uint64_t bitBuffer_ = 0;
    int bitCount_ = 0;
    uint32_t adler_ = 1;
    uint64_t added_ = 0;
    std::vector<Split> splits_;
};

} // namespace bv::detail
