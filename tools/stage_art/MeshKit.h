#pragma once
// Building stylised meshes for the stage's props: flat-coloured primitives whose texture
// coordinates point at one swatch of the shared palette texture, so one material draws them all.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/model/ModelData.h"

namespace brimvale::stageart {

// Swatches of Stage/Palette.png, an 8 x 8 grid.
enum Swatch : int {
    Wood,
    DarkWood,
    Gold,
    PaleGold,
    Red,
    Metal,
    DarkMetal,
    Gas,
    LightGas,
    White,
    Pink,
    SkyBlue,
    Purple,
    Orange,
    Yellow,
    Teal,
    Grass,
    DarkGrass,
    Leaf,
    Trunk,
    Rock,
    Sand,
    Snow,
    Lava,
    Blue,
    Cream,
    Mint,
    Coral,
    Lilac,
    Black,
    SwatchCount
};
std::array<uint8_t, 3> swatchColor(int swatch);
std::array<float, 2> swatchUv(int swatch);

// The palette as an image (RGBA, 128 x 128, rows top first).
std::vector<uint8_t> paletteRgba(int& width, int& height);

class MeshKit {
public:
    explicit MeshKit(bv::MeshData& mesh) : m_(mesh) {}

    // A triangle seen from the side `normal` points to (flat shaded).
    void triangle(bv::Vec3 a, bv::Vec3 b, bv::Vec3 c, bv::Vec3 normal, int swatch);
    void quad(bv::Vec3 a, bv::Vec3 b, bv::Vec3 c, bv::Vec3 d, bv::Vec3 normal, int swatch);
    void box(bv::Vec3 centre, bv::Vec3 size, int swatch, bv::Quat rotation = bv::Quat::identity());
    void sphere(bv::Vec3 centre, bv::Vec3 radii, int swatch, int rings = 10, int segments = 16);
    // Along +Y from `base`; radiusTop 0 makes a cone.
    void cylinder(bv::Vec3 base, float radiusBottom, float radiusTop, float height, int swatch,
                  int segments = 16, bv::Quat rotation = bv::Quat::identity());
    // A flat star in the XY plane facing -Z and +Z.
    void star(bv::Vec3 centre, float outer, float inner, int points, float thickness, int swatch);

private:
    uint32_t vertex(bv::Vec3 p, bv::Vec3 n, std::array<float, 2> uv);
    bv::MeshData& m_;
};

// Arrays of the engine's model structs from math types.
std::array<float, 3> arr(bv::Vec3 v);

} // namespace brimvale::stageart
