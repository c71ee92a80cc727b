#pragma once
// A capital letter as a solid: the glyph's outlines from a real font (FreeType), flattened,
// their faces triangulated by GLU's tessellator, extruded into a slab with side walls.
// The letter stands in the XY plane, reads from +Z, is 1 unit tall (cap height) with its base
// at y = 0 and centred on x = 0, and is `depth` thick about z = 0.

#include <string>
#include <vector>

#include "engine/model/ModelData.h"

namespace brimvale::stageart {

struct Outline {
    std::vector<std::vector<std::array<double, 2>>> contours; // glyph units, y up
    double capHeight = 1;
    double minX = 0, maxX = 0;
};

// False (with error) when the font or the glyph cannot be read.
bool glyphOutline(const std::string& fontFile, char letter, Outline& out, std::string& error);

// Triangles (x, y) of the outline's filled area, non-zero winding; false when GLU fails.
bool tessellate(const Outline& outline, std::vector<std::array<double, 2>>& triangles,
                std::string& error);

bool letterMesh(const Outline& outline, float depth, int faceSwatch, int sideSwatch,
                bv::MeshData& out, std::string& error);

} // namespace brimvale::stageart
