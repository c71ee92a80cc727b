/*
 * Builds, checks and flips an in-memory picture whose rows lie back to back in one byte vector.
 */
#include "engine/image/Image.h"

#include <algorithm>
#include <cassert>

namespace bv {

Image::Image(int w, int h, int c) : width(w), height(h), channels(c) {
    assert(w >= 0 && h >= 0 && (c == 3 || c == 4));
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(c));
}

bool Image::valid() const {
    return width > 0 && height > 0 && (channels == 3 || channels == 4) &&
           pixels.size() == rowBytes() * static_cast<size_t>(height);
}

void Image::flipVertical() {
    if (!valid())
        return;
    // The two indices meet in the middle, so with three rows only 0 and 2 trade places.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(row(top), row(top) + rowBytes(), row(bottom));
}

} // namespace bv
