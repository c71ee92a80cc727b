#pragma once
// Low-poly shapes for the park, flat-shaded (each face its own normal), coloured by texture
// coordinates that point into one cell of the park's palette texture.

#include <array>
#include <cstdint>

#include "engine/model/ModelData.h"

namespace bv::park {

using V3 = std::array<float, 3>;

// Palette cells (an 8 x 8 grid in Palette.png).
enum Swatch : int {
    Trunk,
    Leaf,
    LeafLight,
    LeafDark,
    PineGreen,
    PineDark,
    Stone,
    StoneLight,
    Fern,
    FernLight,
    Petal1,
    Petal2,
    Petal3,
    Petal4,
    Wood,
    WoodDark,
    Hay,
    HayLight,
    Meat,
    MeatDark,
    Bone,
    Gold,
    Pink,
    White,
    SwatchCount
};
std::array<float, 2> swatchUv(int swatch);

class ShapeMesh {
public:
    explicit ShapeMesh(MeshData& mesh) : m_(mesh) {}
    // a triangle facing away from `inside` (its winding is chosen so)
    void triangle(V3 a, V3 b, V3 c, int swatch, V3 inside);
    // a triangle seen from both sides
    void twoSided(V3 a, V3 b, V3 c, int swatch);
    void cone(V3 base, float radius, float height, int segments, int swatch, float turn = 0);
    void cylinder(V3 base, float radius, float height, int segments, int swatch);
    // a lumpy ball: an icosahedron split once, its points pushed in and out by `lumps`
    void blob(V3 centre, V3 radii, int swatch, uint32_t seed, float lumps);
    void box(V3 centre, V3 half, float turnDeg, int swatch);
    // a flat ring lying on the ground, facing up (and down)
    void ring(V3 centre, float inner, float outer, int segments, int swatch);

private:
    MeshData& m_;
};

} // namespace bv::park
