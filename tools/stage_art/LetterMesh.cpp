/*
 * Turns one letter of a font into a solid mesh. glyphOutline flattens the letter's curves into
 * closed polylines, and letterMesh takes that outline, has tessellate fill it with triangles, and
 * adds front, back and side walls. The outline stays in font units throughout; scaling and
 * centring happen as letterMesh emits points. FreeType and GLU deliver their results through
 * callbacks, which reach their shared state through a user pointer.
 */
#include "tools/stage_art/LetterMesh.h"

#include <GL/glu.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <list>

#include "tools/stage_art/MeshKit.h"

namespace brimvale::stageart {
namespace {

// Collects the outline while FreeType walks it. The last point is kept because the curve callbacks
// receive only control and end points, not the start.
struct Decomposer {
    Outline* out;
    std::array<double, 2> last{0, 0};
    static constexpr int CurveSteps = 10;

    // Needs a contour to add to, which moveTo opens; FreeType calls it first for each contour.
    void point(double x, double y) {
        out->contours.back().push_back({x, y});
        last = {x, y};
    }
};

int moveTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    d->out->contours.emplace_back();
    d->point(to->x, to->y);
    return 0;
}
int lineTo(const FT_Vector* to, void* user) {
    static_cast<Decomposer*>(user)->point(to->x, to->y);
    return 0;
}
int conicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    // A copy is needed, as point() overwrites last at each step while the formula still needs the
    // curve's start.
    auto p0 = d->last;
    // Starts at 1 because the start point is already in the contour; the final step, t = 1, lands
    // on the end point. Halfway, the weights are 0.25, 0.5 and 0.25.
    for (int i = 1; i <= Decomposer::CurveSteps; ++i) {
        double t = double(i) / Decomposer::CurveSteps, u = 1 - t;
        d->point(u * u * p0[0] + 2 * u * t * c->x + t * t * to->x,
                 u * u * p0[1] + 2 * u * t * c->y + t * t * to->y);
    }
    return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    auto p0 = d->last;
    for (int i = 1; i <= Decomposer::CurveSteps; ++i) {
        double t = double(i) / Decomposer::CurveSteps, u = 1 - t;
        // The four Bernstein weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and
        // 0.125.
        double a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, e = t * t * t;
        d->point(a * p0[0] + b * c1->x + cc * c2->x + e * to->x,
                 a * p0[1] + b * c1->y + cc * c2->y + e * to->y);
    }
    return 0;
}

struct TessState {
    std::vector<std::array<double, 2>>* triangles;
    // A list, because GLU holds pointers to these vertices until the polygon ends, and a growing
    // vector would move them.
    std::list<std::array<double, 3>> extra; // vertices GLU makes at crossings
    bool failed = false;
};

void GLAPIENTRY onVertex(void* vertex, void* user) {
    auto* v = static_cast<const double*>(vertex);
    static_cast<TessState*>(user)->triangles->push_back({v[0], v[1]});
}
// Without this callback GLU reports an error where contours cross. The blend weights are ignored
// since a vertex carries nothing but its position.
void GLAPIENTRY onCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* user) {
    auto* s = static_cast<TessState*>(user);
    s->extra.push_back({coords[0], coords[1], coords[2]});
    *out = s->extra.back().data();
}
// Only records the failure; tessellate checks the flag once GLU has returned.
void GLAPIENTRY onError(GLenum, void* user) {
    static_cast<TessState*>(user)->failed = true;
}
// an edge-flag callback makes GLU emit plain triangles only (no fans or strips)
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}
// The primitive type can be ignored, as it is plain triangles each time.
void GLAPIENTRY onBegin(GLenum, void*) {}
void GLAPIENTRY onEnd(void*) {}

// Casts a ray towards +X and sums the directions of the edges it crosses, the same nonzero rule
// the tessellator is given.
bool insideGlyph(const Outline& o, double x, double y) {
    int winding = 0;
    for (const auto& c : o.contours)
        for (size_t i = 0, n = c.size(); i < n; ++i) {
            const auto& a = c[i];
            const auto& b = c[(i + 1) % n];
            // Counts a corner lying exactly at y once: for edges rising 0 to 5 to 10 and y = 5,
            // only the second one crosses. Horizontal edges never pass, so the division below
            // cannot be by zero.
            if ((a[1] <= y) != (b[1] <= y)) {
                double t = (y - a[1]) / (b[1] - a[1]);
                if (a[0] + t * (b[0] - a[0]) > x)
                    winding += b[1] > a[1] ? 1 : -1;
            }
        }
    return winding != 0;
}

} // namespace

bool glyphOutline(const std::string& fontFile, char letter, Outline& out, std::string& error) {
    out = {};
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) {
        error = "FreeType does not start";
        return false;
    }
    FT_Face face;
    if (FT_New_Face(lib, fontFile.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        error = "cannot read the font " + fontFile;
        return false;
    }
    bool ok = FT_Load_Char(face, FT_ULong(letter), FT_LOAD_NO_SCALE) == 0 &&
              face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    if (ok) {
        Decomposer d{&out};
        FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
        // Must run before the H is loaded, because both loads fill the same glyph slot of the
        // face.
        ok = FT_Outline_Decompose(&face->glyph->outline, &funcs, &d) == 0;
        // the cap height of the font, from the letter H, so every letter shares one scale
        FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE);
        FT_BBox box;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        out.capHeight = double(box.yMax);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    // A character without contours, such as a space, also ends here as an error.
    if (!ok || out.contours.empty()) {
        error = std::string("no outline for '") + letter + "' in " + fontFile;
        return false;
    }
    // Later loops join the last point to the first themselves, so a repeated point would add an
    // edge of no length.
    for (auto& c : out.contours) {
        // a closed contour repeats its first point at the end; drop it
        if (c.size() > 1 && c.front() == c.back())
            c.pop_back();
    }
    out.minX = 1e18;
    out.maxX = -1e18;
    for (auto& c : out.contours)
        for (auto& p : c) {
            out.minX = std::min(out.minX, p[0]);
            out.maxX = std::max(out.maxX, p[0]);
        }
    return true;
}

// Appends the corners, three entries in a row per triangle, without clearing the list; the caller
// passes it in empty.
bool tessellate(const Outline& outline, std::vector<std::array<double, 2>>& triangles,
                std::string& error) {
    GLUtesselator* tess = gluNewTess();
    if (!tess) {
        error = "GLU has no tessellator";
        return false;
    }
    TessState state{&triangles};
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(onBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(onVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(onEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(onCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(onError));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(onEdgeFlag));
    // Contours wound the same way stay filled where they overlap, while a hole wound the opposite
    // way sums to 1 - 1 = 0 and is left open.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // Giving the normal fixes the plane and orientation, so GLU does not have to work them out
    // from the points.
    gluTessNormal(tess, 0, 0, 1);
    // All points are stored before the first is passed on, since GLU keeps their addresses until
    // the polygon ends and a later push_back could move them.
    std::vector<std::array<double, 3>> coords;
    for (const auto& c : outline.contours)
        for (const auto& p : c)
            coords.push_back({p[0], p[1], 0});
    gluTessBeginPolygon(tess, &state);
    // Runs on across the contours, as coords is one flat list.
    size_t k = 0;
    for (const auto& c : outline.contours) {
        gluTessBeginContour(tess);
        for (size_t i = 0; i < c.size(); ++i, ++k)
            gluTessVertex(tess, coords[k].data(), coords[k].data());
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (state.failed || triangles.empty() || triangles.size() % 3) {
        error = "the tessellator could not fill the outline";
        return false;
    }
    return true;
}

bool letterMesh(const Outline& outline, float depth, int faceSwatch, int sideSwatch,
                bv::MeshData& out, std::string& error) {
    std::vector<std::array<double, 2>> tris;
    if (!tessellate(outline, tris, error))
        return false;
    // The cap height becomes 1 and the letter is centred in x only, so the baseline stays at y =
    // 0. With cap height 700 and x from 50 to 650, cx is 350 and the right edge lands at -300 /
    // 700, about -0.43. A cap height of zero must not reach this line.
    const double scale = 1.0 / outline.capHeight, cx = (outline.minX + outline.maxX) / 2;
    // read from +Z: the viewer's right there is -X
    auto at = [&](const std::array<double, 2>& p, float z) {
        return bv::Vec3{float(-(p[0] - cx) * scale), float(p[1] * scale), z};
    };
    MeshKit kit(out);
    const float h = depth / 2;
    // Each flat triangle is used twice, at the front and the back, with the same corner order and
    // opposite normals.
    for (size_t i = 0; i + 2 < tris.size(); i += 3) {
        kit.triangle(at(tris[i], h), at(tris[i + 1], h), at(tris[i + 2], h), {0, 0, 1}, faceSwatch);
        kit.triangle(at(tris[i], -h), at(tris[i + 1], -h), at(tris[i + 2], -h), {0, 0, -1},
                     faceSwatch);
    }
    // The probe distance follows the font's units: 0.7 for a cap height of 700.
    const double eps = outline.capHeight * 1e-3;
    for (const auto& c : outline.contours)
        for (size_t i = 0, n = c.size(); i < n; ++i) {
            const auto& a = c[i];
            const auto& b = c[(i + 1) % n];
            double dx = b[0] - a[0], dy = b[1] - a[1], len = std::hypot(dx, dy);
            // An edge of almost no length has no usable direction and would divide by nearly zero
            // below.
            if (len < 1e-9)
                continue;
            double nx = dy / len, ny = -dx / len;
            double mx = (a[0] + b[0]) / 2, my = (a[1] + b[1]) / 2;
            // The first guess is the right-hand side of the edge: going straight up, it is (1, 0).
            // A probe just off the midpoint that lands inside the glyph flips it, so outer
            // contours and holes both get outward normals, whichever way the font winds them.
            if (insideGlyph(outline, mx + nx * eps, my + ny * eps)) {
                nx = -nx;
                ny = -ny;
            }
            bv::Vec3 normal{float(-nx), float(ny), 0}; // x mirrored like the points
            kit.quad(at(a, h), at(b, h), at(b, -h), at(a, -h), normal, sideSwatch);
        }
    return true;
}

} // namespace brimvale::stageart
