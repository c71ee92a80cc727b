/*
 * Appends flat-coloured primitives to a mesh held by reference, and paints the palette image their
 * colours are read from. Flat shapes go through triangle(), which takes the winding from the
 * wanted normal, so callers may list corners in either direction; sphere() writes a shared grid of
 * vertices and tests the winding itself. Positions, normals and texture coordinates grow together
 * in vertex(), which keeps the three arrays equally long. swatchUv() and paletteRgba() have to
 * agree on the grid, since a shape's colour is whatever pixel its coordinate lands on.
 */
#include "tools/stage_art/MeshKit.h"

#include <cmath>

namespace brimvale::stageart {

namespace {
// Swatches per side and pixels per swatch: 8 * 16 gives the 128-pixel image.
constexpr int Grid = 8, Cell = 16;
constexpr float Pi = 3.14159265358979f;
} // namespace

std::array<uint8_t, 3> swatchColor(int swatch) {
    static const std::array<uint8_t, 3> colors[SwatchCount] = {
        {186, 116, 58},  {120, 70, 34},   {250, 196, 40},  {255, 232, 140}, {232, 62, 58},
        {170, 178, 190}, {86, 92, 106},   {120, 220, 90},  {200, 250, 170}, {250, 250, 250},
        {255, 140, 190}, {120, 200, 250}, {160, 100, 220}, {255, 150, 40},  {255, 226, 60},
        {40, 190, 180},  {110, 200, 70},  {60, 150, 60},   {80, 190, 90},   {140, 90, 50},
        {150, 150, 160}, {240, 210, 150}, {245, 250, 255}, {255, 110, 40},  {70, 120, 230},
        {255, 244, 220}, {150, 240, 200}, {255, 120, 100}, {200, 170, 250}, {40, 40, 50}};
    // An index outside the table falls back to white, which paletteRgba relies on for the grid's
    // spare cells.
    return swatch >= 0 && swatch < SwatchCount ? colors[swatch] : colors[White];
}

std::array<float, 2> swatchUv(int swatch) {
    int col = swatch % Grid, row = swatch / Grid;
    // The half steps aim at the middle of a cell, away from its neighbours' colours, and v is
    // turned over because image rows run down while v runs up. Swatch 10 is column 2, row 1, which
    // gives (0.3125, 0.8125).
    return {(col + 0.5f) / Grid, 1.0f - (row + 0.5f) / Grid};
}

std::vector<uint8_t> paletteRgba(int& width, int& height) {
    width = height = Grid * Cell;
    // Filling with 255 makes the image opaque; the loop below then writes just the three colour
    // bytes.
    std::vector<uint8_t> px(size_t(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto c = swatchColor((y / Cell) * Grid + x / Cell);
            uint8_t* p = &px[(size_t(y) * width + x) * 4];
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
        }
    return px;
}

std::array<float, 3> arr(bv::Vec3 v) {
    return {v.x, v.y, v.z};
}

// Callers may pass a normal of any length except zero, as it is normalised here. The returned
// index counts from the start of the whole mesh, so shapes can be added one after another.
uint32_t MeshKit::vertex(bv::Vec3 p, bv::Vec3 n, std::array<float, 2> uv) {
    m_.positions.push_back(arr(p));
    m_.normals.push_back(arr(n.normalized()));
    m_.uvs.push_back(uv);
    return uint32_t(m_.positions.size() - 1);
}

void MeshKit::triangle(bv::Vec3 a, bv::Vec3 b, bv::Vec3 c, bv::Vec3 normal, int swatch) {
    // A negative dot product means the corners wind away from `normal`; swapping two of them turns
    // the face round.
    if (bv::dot(bv::cross(b - a, c - a), normal) < 0)
        std::swap(b, c);
    auto uv = swatchUv(swatch);
    // The corners get vertices of their own, not shared with neighbouring faces, so edges stay
    // hard.
    uint32_t i = vertex(a, normal, uv), j = vertex(b, normal, uv), k = vertex(c, normal, uv);
    m_.indices.insert(m_.indices.end(), {i, j, k});
}

// The corners must follow the outline, since the quad is split along the diagonal from a to c.
void MeshKit::quad(bv::Vec3 a, bv::Vec3 b, bv::Vec3 c, bv::Vec3 d, bv::Vec3 normal, int swatch) {
    triangle(a, b, c, normal, swatch);
    triangle(a, c, d, normal, swatch);
}

void MeshKit::box(bv::Vec3 centre, bv::Vec3 size, int swatch, bv::Quat rotation) {
    // `size` is the full extent, so the corners lie half of it from the centre and the rotation
    // turns the box about that centre.
    bv::Vec3 h = size * 0.5f;
    auto corner = [&](float sx, float sy, float sz) {
        return centre + rotation * bv::Vec3{sx * h.x, sy * h.y, sz * h.z};
    };
    for (int axis = 0; axis < 3; ++axis)
        for (float s : {-1.0f, 1.0f}) {
            bv::Vec3 n{};
            n[axis] = s;
            // The two axes that span the face. For axis 0 they are 1 and 2, and the signs below
            // walk round its four corners.
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            bv::Vec3 p[4];
            const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                float c[3];
                c[axis] = s;
                c[u] = su[k];
                c[v] = sv[k];
                p[k] = corner(c[0], c[1], c[2]);
            }
            quad(p[0], p[1], p[2], p[3], rotation * n, swatch);
        }
}

void MeshKit::sphere(bv::Vec3 centre, bv::Vec3 radii, int swatch, int rings, int segments) {
    auto uv = swatchUv(swatch);
    // The mesh may already hold other shapes, so the grid's indices start from here.
    uint32_t base = uint32_t(m_.positions.size());
    for (int r = 0; r <= rings; ++r) {
        float lat = Pi * (float(r) / rings - 0.5f);
        // The last column repeats the first one's positions to close the circle: 16 segments take
        // 17 vertices per row.
        for (int s = 0; s <= segments; ++s) {
            float lon = 2 * Pi * float(s) / segments;
            bv::Vec3 d{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
            bv::Vec3 p = centre + bv::Vec3{d.x * radii.x, d.y * radii.y, d.z * radii.z};
            // Dividing by the radii, not multiplying, keeps the normal perpendicular to a squashed
            // sphere. No radius may be zero.
            bv::Vec3 n{d.x / radii.x, d.y / radii.y, d.z / radii.z};
            vertex(p, n, uv);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a and b are neighbours in one row, c and d lie above them in the next.
            uint32_t a = base + r * (segments + 1) + s, b = a + 1, c = a + segments + 1, d = c + 1;
            // outward: cross(b - a, c - a) must point away from the centre
            for (auto [i, j, k] :
                 {std::array<uint32_t, 3>{a, c, b}, std::array<uint32_t, 3>{b, c, d}}) {
                bv::Vec3 pi{m_.positions[i][0], m_.positions[i][1], m_.positions[i][2]};
                bv::Vec3 pj{m_.positions[j][0], m_.positions[j][1], m_.positions[j][2]};
                bv::Vec3 pk{m_.positions[k][0], m_.positions[k][1], m_.positions[k][2]};
                bv::Vec3 n = bv::cross(pj - pi, pk - pi);
                if (n.sqrLength() < 1e-14f)
                    continue; // the poles' slivers
                if (bv::dot(n, pi - centre) < 0)
                    std::swap(j, k);
                m_.indices.insert(m_.indices.end(), {i, j, k});
            }
        }
}

void MeshKit::cylinder(bv::Vec3 base, float r0, float r1, float height, int swatch, int segments,
                       bv::Quat rotation) {
    auto at = [&](float radius, float angle, float y) {
        return base + rotation * bv::Vec3{radius * std::cos(angle), y, radius * std::sin(angle)};
    };
    bv::Vec3 top = base + rotation * bv::Vec3{0, height, 0};
    for (int s = 0; s < segments; ++s) {
        float a0 = 2 * Pi * s / segments, a1 = 2 * Pi * (s + 1) / segments, am = (a0 + a1) / 2;
        // The side's normal at the middle of the segment, tilted by the slope: radii 0.45 and 0.42
        // over a height of 0.06 give a y of 0.5. `height` must not be zero.
        bv::Vec3 out = rotation * bv::Vec3{std::cos(am), (r0 - r1) / height, std::sin(am)};
        if (r1 > 0)
            quad(at(r0, a0, 0), at(r0, a1, 0), at(r1, a1, height), at(r1, a0, height), out, swatch);
        else
            triangle(at(r0, a0, 0), at(r0, a1, 0), top, out, swatch);
        // One slice of the bottom cap; the top gets its slice below unless the shape ends in a
        // point.
        triangle(base, at(r0, a0, 0), at(r0, a1, 0), rotation * bv::Vec3{0, -1, 0}, swatch);
        if (r1 > 0)
            triangle(top, at(r1, a0, height), at(r1, a1, height), rotation * bv::Vec3{0, 1, 0},
                     swatch);
    }
}

void MeshKit::star(bv::Vec3 centre, float outer, float inner, int points, float thickness,
                   int swatch) {
    int n = points * 2;
    for (int i = 0; i < n; ++i) {
        // Starting at a quarter turn puts the first tip straight up. Even steps are tips and odd
        // ones notches, so 5 points make 10 wedges.
        float a0 = 2 * Pi * i / n + Pi / 2, a1 = 2 * Pi * (i + 1) / n + Pi / 2;
        float r0 = i % 2 ? inner : outer, r1 = i % 2 ? outer : inner;
        bv::Vec3 p0 = centre + bv::Vec3{r0 * std::cos(a0), r0 * std::sin(a0), 0};
        bv::Vec3 p1 = centre + bv::Vec3{r1 * std::cos(a1), r1 * std::sin(a1), 0};
        // Both faces rise from a sharp rim at z = 0 to an apex, so the star is 2 * thickness deep
        // at its centre.
        bv::Vec3 f = centre + bv::Vec3{0, 0, -thickness}, b = centre + bv::Vec3{0, 0, thickness};
        auto facing = [](bv::Vec3 n, float side) { return n.z * side >= 0 ? n : -n; };
        triangle(f, p0, p1, facing(bv::cross(p0 - f, p1 - f), -1), swatch);
        triangle(b, p0, p1, facing(bv::cross(p0 - b, p1 - b), 1), swatch);
    }
}

} // namespace brimvale::stageart
