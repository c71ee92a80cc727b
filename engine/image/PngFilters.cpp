// PNG row filters. The encoder side has no dependency between bytes, so each loop is a plain
// element-wise loop the compiler vectorises; the decoder side chains from pixel to pixel except
// for Up, so it is written per pixel with the pixel size known at compile time.
#include <cstdlib>

#include "engine/image/PngInternal.h"

namespace bv::detail {
namespace {

inline int paethPredictor(int a, int b, int c) {
    int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

void filterSub(const uint8_t* __restrict row, size_t size, int bpp, uint8_t* __restrict out) {
    const size_t lead = static_cast<size_t>(bpp) < size ? static_cast<size_t>(bpp) : size;
    for (size_t i = 0; i < lead; ++i)
        out[i] = row[i];
    for (size_t i = lead; i < size; ++i)
        out[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
}

void filterUp(const uint8_t* __restrict row, const uint8_t* __restrict prev, size_t size,
              uint8_t* __restrict out) {
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<uint8_t>(row[i] - prev[i]);
}

void filterAverage(const uint8_t* __restrict row, const uint8_t* __restrict prev, size_t size,
                   int bpp, uint8_t* __restrict out) {
    const size_t lead = static_cast<size_t>(bpp) < size ? static_cast<size_t>(bpp) : size;
    for (size_t i = 0; i < lead; ++i)
        out[i] = static_cast<uint8_t>(row[i] - (prev[i] >> 1));
    for (size_t i = lead; i < size; ++i)
        out[i] = static_cast<uint8_t>(row[i] - ((row[i - bpp] + prev[i]) >> 1));
}

void filterPaeth(const uint8_t* __restrict row, const uint8_t* __restrict prev, size_t size,
                 int bpp, uint8_t* __restrict out) {
    const size_t lead = static_cast<size_t>(bpp) < size ? static_cast<size_t>(bpp) : size;
    // with a = c = 0 the predictor is always b
    for (size_t i = 0; i < lead; ++i)
        out[i] = static_cast<uint8_t>(row[i] - prev[i]);
    for (size_t i = lead; i < size; ++i) {
        const int16_t a = row[i - bpp], b = prev[i], c = prev[i - bpp];
        const int16_t pa = static_cast<int16_t>(std::abs(b - c));
        const int16_t pb = static_cast<int16_t>(std::abs(a - c));
        const int16_t pc = static_cast<int16_t>(std::abs(a + b - 2 * c));
        const int16_t pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[i] = static_cast<uint8_t>(row[i] - pred);
    }
}

template <int Bpp> void unfilterSub(const uint8_t* src, uint8_t* dst, size_t size) {
    size_t i = 0;
    for (; i < Bpp && i < size; ++i)
        dst[i] = src[i];
    for (; i + Bpp <= size; i += Bpp)
        for (int c = 0; c < Bpp; ++c)
            dst[i + c] = static_cast<uint8_t>(src[i + c] + dst[i + c - Bpp]);
}

template <int Bpp>
void unfilterAverage(const uint8_t* src, uint8_t* dst, const uint8_t* prev, size_t size) {
    size_t i = 0;
    for (; i < Bpp && i < size; ++i)
        dst[i] = static_cast<uint8_t>(src[i] + (prev[i] >> 1));
    for (; i + Bpp <= size; i += Bpp)
        for (int c = 0; c < Bpp; ++c)
            dst[i + c] = static_cast<uint8_t>(src[i + c] + ((dst[i + c - Bpp] + prev[i + c]) >> 1));
}

template <int Bpp>
void unfilterPaeth(const uint8_t* src, uint8_t* dst, const uint8_t* prev, size_t size) {
    size_t i = 0;
    for (; i < Bpp && i < size; ++i)
        dst[i] = static_cast<uint8_t>(src[i] + prev[i]);
    for (; i + Bpp <= size; i += Bpp)
        for (int c = 0; c < Bpp; ++c)
            dst[i + c] = static_cast<uint8_t>(
                src[i + c] + paethPredictor(dst[i + c - Bpp], prev[i + c], prev[i + c - Bpp]));
}

template <int Bpp>
void unfilterChained(int type, const uint8_t* src, uint8_t* dst, const uint8_t* prev, size_t size) {
    if (type == 1)
        unfilterSub<Bpp>(src, dst, size);
    else if (type == 3)
        unfilterAverage<Bpp>(src, dst, prev, size);
    else
        unfilterPaeth<Bpp>(src, dst, prev, size);
}

} // namespace

void filterRow(int type, const uint8_t* row, const uint8_t* prev, size_t size, int bpp,
               uint8_t* out) {
    switch (type) {
    case 1:
        filterSub(row, size, bpp, out);
        return;
    case 2:
        filterUp(row, prev, size, out);
        return;
    case 3:
        filterAverage(row, prev, size, bpp, out);
        return;
    case 4:
        filterPaeth(row, prev, size, bpp, out);
        return;
    default:
        for (size_t i = 0; i < size; ++i)
            out[i] = row[i];
        return;
    }
}

bool unfilterRow(int type, const uint8_t* src, uint8_t* dst, const uint8_t* prev, size_t size,
                 int bpp) {
    switch (type) {
    case 0:
        for (size_t i = 0; i < size; ++i)
            dst[i] = src[i];
        return true;
    case 2:
        for (size_t i = 0; i < size; ++i)
            dst[i] = static_cast<uint8_t>(src[i] + prev[i]);
        return true;
    case 1:
    case 3:
    case 4:
        switch (bpp) {
        case 1:
            unfilterChained<1>(type, src, dst, prev, size);
            return true;
        case 2:
            unfilterChained<2>(type, src, dst, prev, size);
            return true;
        case 3:
            unfilterChained<3>(type, src, dst, prev, size);
            return true;
        default:
            unfilterChained<4>(type, src, dst, prev, size);
            return true;
        }
    default:
        return false;
    }
}

} // namespace bv::detail
