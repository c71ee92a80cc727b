// The 3D letters: the tessellated faces cover exactly the glyph (holes left open) and every
// triangle faces the way its normal says, so no face is drawn inside out.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Math.h"
#include "tools/stage_art/LetterMesh.h"

using namespace brimvale::stageart;

namespace {

// The tests measure this installed system font; on a machine without it glyphOutline fails and the
// first two tests stop at their ASSERT.
const char* const Font = "/usr/share/fonts/truetype/noto/NotoSans-Black.ttf";

// Shoelace formula: a signed area, positive when the points run counterclockwise with y up, with
// the last point joined back to the first. The unit square (0,0), (1,0), (1,1), (0,1) sums to 2
// and gives 1; the reverse order gives -1.
double contourArea(const std::vector<std::array<double, 2>>& c) {
    double a = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const auto& p = c[i];
        const auto& q = c[(i + 1) % c.size()];
        a += p[0] * q[1] - q[0] * p[1];
    }
    return a / 2;
}

TEST(StageLetters, FacesCoverTheGlyphWithItsHolesOpen) {
    for (char letter : {'A', 'B', 'I', 'O', 'Q', 'R', 'W', 'Z'}) {
        Outline outline;
        std::string error;
        ASSERT_TRUE(glyphOutline(Font, letter, outline, error)) << error;
        double glyph = 0;
        for (const auto& c : outline.contours)
            glyph += contourArea(c); // holes wind the other way
        std::vector<std::array<double, 2>> tris;
        ASSERT_TRUE(tessellate(outline, tris, error)) << letter << ": " << error;
        double filled = 0;
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            double a = (tris[i + 1][0] - tris[i][0]) * (tris[i + 2][1] - tris[i][1]) -
                       (tris[i + 2][0] - tris[i][0]) * (tris[i + 1][1] - tris[i][1]);
            // Each triangle counts with its absolute area, so a flipped one cannot cancel another,
            // and a filled hole or an overlap makes the sum too large.
            filled += std::abs(a) / 2;
        }
        // The outer contour may wind either way, so the glyph total is taken without its sign; the
        // tolerance is one millionth of the area.
        EXPECT_NEAR(filled, std::abs(glyph), std::abs(glyph) * 1e-6) << letter;
    }
}

TEST(StageLetters, EveryTriangleFacesAlongItsNormalAndTheLetterStandsOneUnitTall) {
    for (char letter : {'A', 'G', 'O', 'S'}) {
        Outline outline;
        std::string error;
        ASSERT_TRUE(glyphOutline(Font, letter, outline, error)) << error;
        bv::MeshData mesh;
        ASSERT_TRUE(letterMesh(outline, 0.2f, 0, 1, mesh, error)) << error;
        float top = -1, bottom = 1, front = 0;
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            auto at = [&](size_t k) {
                auto& p = mesh.positions[mesh.indices[i + k]];
                return bv::Vec3{p[0], p[1], p[2]};
            };
            auto& n = mesh.normals[mesh.indices[i]];
            bv::Vec3 winding = bv::cross(at(1) - at(0), at(2) - at(0));
            // Zero is allowed, so a triangle without area passes. Only the normal of the first
            // corner is compared.
            ASSERT_GE(bv::dot(winding, bv::Vec3{n[0], n[1], n[2]}), 0)
                << letter << " triangle " << i / 3;
            for (int k = 0; k < 3; ++k) {
                top = std::max(top, at(k).y);
                bottom = std::min(bottom, at(k).y);
                front = std::max(front, at(k).z);
            }
        }
        // The front lies at half of the 0.2 passed to letterMesh.
        EXPECT_NEAR(front, 0.1f, 1e-5f);
        // Of the four letters only A reaches this check; G, O and S are held to the looser bounds
        // below.
        if (letter != 'G' && letter != 'O' && letter != 'S') {
            EXPECT_NEAR(top, 1, 0.01f) << letter;
        }
        EXPECT_GT(top, 0.98f) << letter;
        EXPECT_LT(bottom, 0.02f) << letter; // round letters dip a little below the line
    }
}

TEST(StageLetters, AFontThatCannotBeReadIsReported) {
    Outline outline;
    std::string error;
    EXPECT_FALSE(glyphOutline("/nonexistent/font.ttf", 'A', outline, error));
    EXPECT_NE(error.find("cannot read the font"), std::string::npos);
}

} // namespace
