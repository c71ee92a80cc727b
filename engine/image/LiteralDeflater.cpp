#include "engine/image/LiteralDeflater.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

namespace bv::detail {
namespace {

constexpr int LiteralSymbols = 257; // 256 byte values and the end of block
constexpr int EndOfBlock = 256;
// 12-bit codes cost noise nothing measurable and let a reader resolve any code in one lookup
constexpr int MaxLiteralCodeLength = 12;
constexpr size_t MinSplitHalf = 16u << 10;
constexpr uint8_t CodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                         11, 4,  12, 3, 13, 2, 14, 1, 15};

// Lengths of an optimal prefix code no longer than maxLength. Unused symbols get 0; at least two
// symbols get a length, so the code is always complete (every inflater accepts it).
void buildLengths(const uint32_t* freq, int n, int maxLength, uint8_t* lengths) {
    std::vector<uint64_t> f(freq, freq + n);
    int used = static_cast<int>(std::count_if(f.begin(), f.end(), [](uint64_t v) { return v; }));
    for (int i = 0; i < n && used < 2; ++i)
        if (!f[i])
            f[i] = 1, ++used;
    for (;;) {
        std::vector<std::pair<uint64_t, int>> leaves;
        for (int i = 0; i < n; ++i)
            if (f[i])
                leaves.push_back({f[i], i});
        std::sort(leaves.begin(), leaves.end());
        const int m = static_cast<int>(leaves.size());
        std::vector<uint64_t> weight(2 * m - 1);
        std::vector<int> parent(2 * m - 1, -1);
        for (int i = 0; i < m; ++i)
            weight[i] = leaves[i].first;
        // two queues: sorted leaves, and internal nodes, which are made in increasing weight
        int nextLeaf = 0, nextInternal = m, made = m;
        auto lightest = [&] {
            if (nextLeaf < m && (nextInternal >= made || weight[nextLeaf] <= weight[nextInternal]))
                return nextLeaf++;
            return nextInternal++;
        };
        while (made < 2 * m - 1) {
            const int a = lightest(), b = lightest();
            weight[made] = weight[a] + weight[b];
            parent[a] = parent[b] = made;
            ++made;
        }
        std::vector<int> depth(2 * m - 1, 0);
        for (int i = 2 * m - 3; i >= 0; --i)
            depth[i] = depth[parent[i]] + 1;
        const int longest = *std::max_element(depth.begin(), depth.begin() + m);
        if (longest <= maxLength) {
            std::fill(lengths, lengths + n, 0);
            for (int i = 0; i < m; ++i)
                lengths[leaves[i].second] = static_cast<uint8_t>(depth[i]);
            return;
        }
        // flatten the counts and try again: rare, and only costs a few percent of size
        for (uint64_t& v : f)
            if (v)
                v = (v >> 1) | 1;
    }
}

// Canonical codes, bit-reversed because deflate sends Huffman codes from their top bit first
// into an LSB-first stream.
void canonicalCodes(const uint8_t* lengths, int n, uint16_t* codes) {
    int count[16] = {};
    for (int i = 0; i < n; ++i)
        ++count[lengths[i]];
    count[0] = 0;
    int next[16] = {};
    for (int bits = 1, code = 0; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int i = 0; i < n; ++i) {
        if (!lengths[i]) {
            codes[i] = 0;
            continue;
        }
        uint32_t code = static_cast<uint32_t>(next[lengths[i]]++), reversed = 0;
        for (int b = 0; b < lengths[i]; ++b)
            reversed |= ((code >> b) & 1u) << (lengths[i] - 1 - b);
        codes[i] = static_cast<uint16_t>(reversed);
    }
}


// The literal and distance code lengths in the code-length alphabet (runs as 16, 17, 18).
std::vector<CodeLengthToken> runLengthCode(const uint8_t* lengths, size_t n) {
    std::vector<CodeLengthToken> tokens;
    for (size_t i = 0; i < n;) {
        const uint8_t v = lengths[i];
        size_t run = 1;
        while (i + run < n && lengths[i + run] == v)
            ++run;
        size_t left = run;
        if (v == 0) {
            while (left >= 11) {
                const size_t r = std::min<size_t>(left, 138);
                tokens.push_back({18, static_cast<uint8_t>(r - 11), 7});
                left -= r;
            }
            if (left >= 3) {
                tokens.push_back({17, static_cast<uint8_t>(left - 3), 3});
                left = 0;
            }
        } else {
            tokens.push_back({v, 0, 0});
            --left;
            while (left >= 3) {
                const size_t r = std::min<size_t>(left, 6);
                tokens.push_back({16, static_cast<uint8_t>(r - 3), 2});
                left -= r;
            }
        }
        for (; left; --left)
            tokens.push_back({v, 0, 0});
        i += run;
    }
    return tokens;
}

} // namespace

LiteralDeflater::LiteralDeflater(size_t expectedBytes) {
    reserve(expectedBytes + 16);
    buffer_[0] = 0x78; // deflate, 32K window, no dictionary; 0x7801 is a multiple of 31
    buffer_[1] = 0x01;
    used_ = 2;
}

void LiteralDeflater::reserve(size_t bytes) {
    if (used_ + bytes <= capacity_)
        return;
    const size_t capacity = std::max(capacity_ * 2, used_ + bytes);
    std::unique_ptr<uint8_t[]> bigger(new uint8_t[capacity]);
    if (used_)
        std::memcpy(bigger.get(), buffer_.get(), used_);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
}

void LiteralDeflater::putBits(uint32_t bits, int count) {
    bitBuffer_ |= uint64_t{bits} << bitCount_;
    bitCount_ += count;
    if (bitCount_ >= 32)
        flushBits();
}

void LiteralDeflater::flushBits() {
    while (bitCount_ >= 8) {
        buffer_[used_++] = static_cast<uint8_t>(bitBuffer_);
        bitBuffer_ >>= 8;
        bitCount_ -= 8;
    }
}

void LiteralDeflater::add(const uint8_t* data, size_t size, bool last) {
    assert(size > 0);
    adler_ = isal_adler32(adler_, data, size);

    // four histograms side by side, so repeated bytes do not wait on one counter
    uint32_t counts[4][256] = {};
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        ++counts[0][data[i]];
        ++counts[1][data[i + 1]];
        ++counts[2][data[i + 2]];
        ++counts[3][data[i + 3]];
    }
    for (; i < size; ++i)
        ++counts[0][data[i]];
    uint32_t freq[LiteralSymbols];
    for (int s = 0; s < 256; ++s)
        freq[s] = counts[0][s] + counts[1][s] + counts[2][s] + counts[3][s];
    freq[EndOfBlock] = 1;

    BlockCode code;
    buildLengths(freq, LiteralSymbols, MaxLiteralCodeLength, code.lengths);
    canonicalCodes(code.lengths, LiteralSymbols, code.codes);
    code.lengths[LiteralSymbols] = 0; // the one distance code, unused

    code.tokens = runLengthCode(code.lengths, LiteralSymbols + 1);
    uint32_t clFreq[19] = {};
    for (const CodeLengthToken& t : code.tokens)
        ++clFreq[t.symbol];
    buildLengths(clFreq, 19, 7, code.clLengths);
    canonicalCodes(code.clLengths, 19, code.clCodes);
    code.clCount = 19;
    while (code.clCount > 4 && code.clLengths[CodeLengthOrder[code.clCount - 1]] == 0)
        --code.clCount;

    // the block can grow past the input only by what its longest codes add
    const size_t longest = *std::max_element(code.lengths, code.lengths + 256);
    reserve(size * longest / 8 + 1024);

    // two blocks under one code: a reader told where the second starts decodes both at once
    if (size >= 2 * MinSplitHalf) {
        const size_t half = size / 2;
        writeBlock(code, data, half, false);
        splits_.push_back({uint64_t{used_} * 8 + static_cast<uint64_t>(bitCount_),
                           uint64_t{added_} + half});
        writeBlock(code, data + half, size - half, last);
    } else {
        writeBlock(code, data, size, last);
    }
    added_ += size;
}

void LiteralDeflater::writeBlock(const BlockCode& code, const uint8_t* data, size_t size,
                                 bool last) {
    putBits(last ? 1 : 0, 1);
    putBits(2, 2); // dynamic Huffman codes
    putBits(LiteralSymbols - 257, 5);
    putBits(0, 5); // one distance code
    putBits(static_cast<uint32_t>(code.clCount - 4), 4);
    for (int k = 0; k < code.clCount; ++k)
        putBits(code.clLengths[CodeLengthOrder[k]], 3);
    for (const CodeLengthToken& t : code.tokens) {
        putBits(code.clCodes[t.symbol], code.clLengths[t.symbol]);
        if (t.extraBits)
            putBits(t.extra, t.extraBits);
    }

    uint32_t table[256];
    for (int s = 0; s < 256; ++s)
        table[s] = uint32_t{code.codes[s]} | uint32_t{code.lengths[s]} << 16;
    flushBits();
    uint8_t* out = buffer_.get() + used_;
    uint64_t bits = bitBuffer_;
    int count = bitCount_;
    // three codes of at most 15 bits fit above the at most 7 bits left after a flush
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t e = table[data[i + k]];
            bits |= uint64_t{e & 0xffff} << count;
            count += static_cast<int>(e >> 16);
        }
        std::memcpy(out, &bits, 8);
        out += count >> 3;
        bits >>= count & ~7;
        count &= 7;
    }
    used_ = static_cast<size_t>(out - buffer_.get());
    bitBuffer_ = bits;
    bitCount_ = count;
    for (; i < size; ++i)
        putBits(code.codes[data[i]], code.lengths[data[i]]);
    putBits(code.codes[EndOfBlock], code.lengths[EndOfBlock]);
}

void LiteralDeflater::finish() {
    flushBits();
    if (bitCount_ > 0) {
        buffer_[used_++] = static_cast<uint8_t>(bitBuffer_);
        bitBuffer_ = 0;
        bitCount_ = 0;
    }
    reserve(4);
    for (int shift = 24; shift >= 0; shift -= 8)
        buffer_[used_++] = static_cast<uint8_t>(adler_ >> shift);
}

} // namespace bv::detail
