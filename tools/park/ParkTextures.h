#pragma once
// The park's pictures, painted from the layout: the ground (grass, paths with an inked edge like
// the pages' lines, the lake shore), the palette the props are coloured from, the water, the far
// hills, the sky and the destination arrow.

#include "engine/image/Image.h"

namespace bv::park {

Image groundTexture(int size);
Image paletteTexture();
Image waterTexture(int size);
Image hillsTexture();
Image skyTexture(int width, int height);
Image arrowTexture();

} // namespace bv::park
