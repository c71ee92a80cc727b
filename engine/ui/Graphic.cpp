/*
 * Multiplies the tint in per channel, alpha included, leaving color itself unchanged.
 */
#include "engine/ui/Graphic.h"

namespace bv {

Color Graphic::drawColor() const {
    return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a};
}

} // namespace bv
