// PNG row filters for the writer. There is no dependency between the output bytes, so each loop
// is a plain element-wise loop the compiler vectorises.
#include <cstdlib>

#include "engine/image/PngInternal.h"

namespace bv::detail {
namespace {

// Differences wrap modulo 256: a byte 5 with 10 to its left gives 251, and unfilterSub adds 10
// back to reach 5.
void filterSub(const uint8_t* __restrict row, size_t size, int bpp, uint8_t* __restrict out) {
    // Capped at the row size, so a row shorter than one pixel is not overrun.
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
    // The missing left pixel counts as 0, which leaves half the byte above.
    for (size_t i = 0; i < lead; ++i)
        out[i] = static_cast<uint8_t>(row[i] - (prev[i] >> 1));
    // The sum is an int, so its ninth bit survives the shift: 255 and 254 give 509 >> 1 = 254.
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
        // 16 bits are enough, as pc is at most 510.
        const int16_t a = row[i - bpp], b = prev[i], c = prev[i - bpp];
        const int16_t pa = static_cast<int16_t>(std::abs(b - c));
        const int16_t pb = static_cast<int16_t>(std::abs(a - c));
        const int16_t pc = static_cast<int16_t>(std::abs(a + b - 2 * c));
        // Ties go to a, then b, then c, as in the reader's paethPredictor; any other order would
        // restore wrong pixels. With a = 10, b = 20, c = 12 the distances are 8, 2 and 6, so b is
        // taken.
        const int16_t pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[i] = static_cast<uint8_t>(row[i] - pred);
    }
}

} // namespace

// Writes the filtered bytes only; the caller stores the type byte in front. `out` must overlap
// neither input, because the helpers take __restrict pointers.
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
    // Type 0 lands here, and so would any value outside 1..4, without an error.
    default:
        for (size_t i = 0; i < size; ++i)
            out[i] = row[i];
        return;
    }
}

} // namespace bv::detail
