// The reader's side of the PNG row filters. Up has no chain between bytes and vectorises as it
// stands; Sub, Average and Paeth chain from pixel to pixel, so they carry the pixel to the left in
// registers (the pixel size known at compile time) instead of reading back what was just stored.
// Sub on RGB and RGBA rows, the next most common filter after Up, adds four pixels at a time.
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/image/PngInternal.h"

namespace bv::detail {
namespace {

#if defined(__SSE2__)
inline int loadPixel(const uint8_t* p) {
    int v;
    std::memcpy(&v, p, 4);
    return v;
}

// Only the pixel's own bytes: a three-byte pixel must not touch the next one.
template <int Bpp> inline void storePixel(uint8_t* p, int v) {
    std::memcpy(p, &v, Bpp);
}

inline __m128i absEpi16(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}
#endif

void unfilterUp(const uint8_t* __restrict src, const uint8_t* __restrict prev, size_t size,
                uint8_t* __restrict dst) {
    for (size_t i = 0; i < size; ++i)
        dst[i] = static_cast<uint8_t>(src[i] + prev[i]);
}

template <int Bpp>
void unfilterSubScalar(const uint8_t* __restrict src, size_t from, size_t size,
                       uint8_t* __restrict dst) {
    uint8_t left[Bpp];
    for (int c = 0; c < Bpp; ++c)
        left[c] = from ? dst[from - Bpp + c] : 0;
    for (size_t i = from; i + Bpp <= size; i += Bpp)
        for (int c = 0; c < Bpp; ++c)
            dst[i + c] = left[c] = static_cast<uint8_t>(src[i + c] + left[c]);
}

template <int Bpp>
void unfilterSub(const uint8_t* __restrict src, size_t size, uint8_t* __restrict dst) {
    size_t i = 0;
#if defined(__SSE2__)
    if constexpr (Bpp == 4) {
        // a prefix sum over the four pixels of a register, plus the last pixel of the one before
        __m128i carry = _mm_setzero_si128();
        for (; i + 16 <= size; i += 16) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
            x = _mm_add_epi8(x, carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), x);
            carry = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 3, 3, 3));
        }
    } else if constexpr (Bpp == 3) {
        // four pixels (12 bytes) per step; the 16-byte store is only made where the row goes on
        const __m128i pixelMask = _mm_cvtsi32_si128(0xffffff);
        __m128i carry = _mm_setzero_si128();
        for (; i + 16 <= size; i += 12) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 3));
            x = _mm_add_epi8(x, _mm_slli_si128(x, 6));
            x = _mm_add_epi8(x, carry);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), x);
            __m128i last = _mm_and_si128(_mm_srli_si128(x, 9), pixelMask);
            last = _mm_or_si128(last, _mm_slli_si128(last, 3));
            carry = _mm_or_si128(last, _mm_slli_si128(last, 6));
        }
    }
#endif
    unfilterSubScalar<Bpp>(src, i, size, dst);
}

template <int Bpp>
void unfilterAverage(const uint8_t* __restrict src, const uint8_t* __restrict prev, size_t size,
                     uint8_t* __restrict dst) {
    size_t i = 0;
#if defined(__SSE2__)
    if constexpr (Bpp >= 3) {
        // one pixel per step in the low bytes of a register; the last pixel of the row is left
        // to the loop below when a four-byte read would pass the end
        const __m128i one = _mm_set1_epi8(1);
        __m128i left = _mm_setzero_si128();
        for (; i + 4 <= size; i += Bpp) {
            const __m128i up = _mm_cvtsi32_si128(loadPixel(prev + i));
            // floor((left + up) / 2): the rounded-up average less the bit it rounded
            __m128i mean =
                _mm_sub_epi8(_mm_avg_epu8(left, up), _mm_and_si128(_mm_xor_si128(left, up), one));
            left = _mm_add_epi8(_mm_cvtsi32_si128(loadPixel(src + i)), mean);
            storePixel<Bpp>(dst + i, _mm_cvtsi128_si32(left));
        }
    }
#endif
    int left[Bpp] = {};
    if (i)
        for (int c = 0; c < Bpp; ++c)
            left[c] = dst[i - Bpp + c];
    for (; i + Bpp <= size; i += Bpp)
        for (int c = 0; c < Bpp; ++c)
            dst[i + c] = static_cast<uint8_t>(
                left[c] = (src[i + c] + ((left[c] + prev[i + c]) >> 1)) & 0xff);
}

// The predictor without branches: on noisy pictures its choice is a coin toss for the CPU.
inline int paethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int bc = pb <= pc ? b : c;
    return (pa <= pb && pa <= pc) ? a : bc;
}

template <int Bpp>
void unfilterPaeth(const uint8_t* __restrict src, const uint8_t* __restrict prev, size_t size,
                   uint8_t* __restrict dst) {
    size_t i = 0;
#if defined(__SSE2__)
    if constexpr (Bpp >= 3) {
        // one pixel per step, its samples widened to 16 bits so the distances fit
        const __m128i zero = _mm_setzero_si128();
        __m128i a = zero, c = zero;
        for (; i + 4 <= size; i += Bpp) {
            const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(loadPixel(prev + i)), zero);
            // what does not depend on the pixel to the left is off the chain from pixel to pixel
            const __m128i toB = _mm_sub_epi16(b, c), pa = absEpi16(toB), bc = _mm_xor_si128(b, c);
            const __m128i toA = _mm_sub_epi16(a, c);
            const __m128i pb = absEpi16(toA), pc = absEpi16(_mm_add_epi16(toA, toB));
            const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
            // b unless pb > pc, then c; a unless notA
            const __m128i bOrC = _mm_xor_si128(c, _mm_andnot_si128(_mm_cmpgt_epi16(pb, pc), bc));
            const __m128i predictor = _mm_xor_si128(a, _mm_and_si128(notA, _mm_xor_si128(a, bOrC)));
            const __m128i filtered = _mm_unpacklo_epi8(_mm_cvtsi32_si128(loadPixel(src + i)), zero);
            // byte-wise: the sum wraps within each sample's low byte, the high bytes stay zero
            a = _mm_add_epi8(filtered, predictor);
            c = b;
            storePixel<Bpp>(dst + i, _mm_cvtsi128_si32(_mm_packus_epi16(a, zero)));
        }
    }
#endif
    int left[Bpp] = {}, upLeft[Bpp] = {};
    if (i)
        for (int ch = 0; ch < Bpp; ++ch)
            left[ch] = dst[i - Bpp + ch], upLeft[ch] = prev[i - Bpp + ch];
    for (; i + Bpp <= size; i += Bpp) {
        for (int ch = 0; ch < Bpp; ++ch) {
            const int b = prev[i + ch];
            left[ch] = (src[i + ch] + paethPredictor(left[ch], b, upLeft[ch])) & 0xff;
            upLeft[ch] = b;
            dst[i + ch] = static_cast<uint8_t>(left[ch]);
        }
    }
}

template <int Bpp>
void unfilterChained(int type, const uint8_t* src, const uint8_t* prev, size_t size, uint8_t* dst) {
    if (type == 1)
        unfilterSub<Bpp>(src, size, dst);
    else if (type == 3)
        unfilterAverage<Bpp>(src, prev, size, dst);
    else
        unfilterPaeth<Bpp>(src, prev, size, dst);
}

} // namespace

bool unfilterRow(int type, const uint8_t* src, const uint8_t* prev, size_t size, int bpp,
                 uint8_t* dst) {
    switch (type) {
    case 0:
        std::memcpy(dst, src, size);
        return true;
    case 2:
        unfilterUp(src, prev, size, dst);
        return true;
    case 1:
    case 3:
    case 4:
        switch (bpp) {
        case 1:
            unfilterChained<1>(type, src, prev, size, dst);
            return true;
        case 2:
            unfilterChained<2>(type, src, prev, size, dst);
            return true;
        case 3:
            unfilterChained<3>(type, src, prev, size, dst);
            return true;
        default:
            unfilterChained<4>(type, src, prev, size, dst);
            return true;
        }
    default:
        return false;
    }
}

} // namespace bv::detail
