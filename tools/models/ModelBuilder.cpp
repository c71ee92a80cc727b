/*
 * Turns a species' flat side view into a tree of meshes, with x as depth, y as height and z along
 * the page. frameFor sets the scale, tubePiece sweeps a tube from rings, platePiece swells an
 * outline into a lens, and both end in orientAndShade, which settles winding and normals. build
 * stores each piece in its part's node relative to the part's pivot, mirrored for twins and pairs,
 * then shifts the body so that the model stands on the ground. Parents must come before children,
 * since a node's translation is measured from its parent's stored pivot.
 */
#include "tools/models/ModelBuilder.h"

#include "content/art/dinos/DinoBuilder.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace bv::models {

using art::P2;
using Vec = std::array<float, 3>;

namespace {

constexpr int Segments = 20;  // vertices around a tube
constexpr float UvInset = 10; // texture stays inside the drawn outline, off its black line

Vec sub(Vec a, Vec b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec add(Vec a, Vec b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec cross(Vec a, Vec b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(Vec a, Vec b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec normalize(Vec v, Vec fallback) {
    float l = std::sqrt(dot(v, v));
    return l > 1e-12f ? Vec{v[0] / l, v[1] / l, v[2] / l} : fallback;
}
Vec rotate(const std::array<float, 4>& q, Vec v) {
    Vec u{q[0], q[1], q[2]};
    Vec t = cross(u, v);
    t = {t[0] * 2, t[1] * 2, t[2] * 2};
    Vec c = cross(u, t);
    return {v[0] + q[3] * t[0] + c[0], v[1] + q[3] * t[1] + c[1], v[2] + q[3] * t[2] + c[2]};
}

// page pixels and depth to model units
struct PageFrame {
    float originX = 1000;
    float unitsPerPixel = 0.002f;
    Vec toModel(P2 p, float depth) const {
        return {depth * unitsPerPixel, (art::GroundY - p.y) * unitsPerPixel,
                (p.x - originX) * unitsPerPixel};
    }
};

// A mesh under construction in model space; `centers` gives each face an inside point to orient it.
struct Piece {
    MeshData mesh;
    std::vector<Vec> faceInside;
};

void addFace(Piece& piece, uint32_t a, uint32_t b, uint32_t c, Vec inside) {
    piece.mesh.indices.insert(piece.mesh.indices.end(), {a, b, c});
    piece.faceInside.push_back(inside);
}

// Turns every face over when `score` (how much the faces face the way they should) is negative,
// then derives smooth normals, `fallback` where faces cancel out.
void orientAndShade(MeshData& m, double score, Vec fallback) {
    // All faces turn together, so a builder must wind its piece consistently but need not know
    // which way is out.
    if (score < 0) {
        for (size_t f = 0; f * 3 < m.indices.size(); ++f)
            std::swap(m.indices[f * 3 + 1], m.indices[f * 3 + 2]);
    }
    m.normals.assign(m.positions.size(), {0, 0, 0});
    for (size_t f = 0; f * 3 < m.indices.size(); ++f) {
        uint32_t ia = m.indices[f * 3], ib = m.indices[f * 3 + 1], ic = m.indices[f * 3 + 2];
        // Left unnormalized, so its length is twice the triangle's area and larger faces weigh
        // more in a shared vertex's normal.
        Vec n = cross(sub(m.positions[ib], m.positions[ia]), sub(m.positions[ic], m.positions[ia]));
        for (uint32_t i : {ia, ib, ic})
            m.normals[i] = add(m.normals[i], n);
    }
    for (auto& v : m.normals)
        v = normalize(v, fallback);
}

// Turns every face outward (away from its inside point), then derives smooth normals.
void finish(Piece& piece) {
    auto& m = piece.mesh;
    double score = 0;
    for (size_t f = 0; f * 3 < m.indices.size(); ++f) {
        Vec a = m.positions[m.indices[f * 3]], b = m.positions[m.indices[f * 3 + 1]],
            c = m.positions[m.indices[f * 3 + 2]];
        // Positive when the face looks away from its inside point; the sum lets the bulk of the
        // surface decide for the whole piece.
        score += dot(cross(sub(b, a), sub(c, a)), sub(a, piece.faceInside[f]));
    }
    orientAndShade(m, score, {0, 1, 0});
}

Piece tubePiece(const art::Shape& shape, float depth, const PageFrame& frame) {
    auto full = art::sampleTube(shape.tube);
    // Measured before slicing, so length - r.s below is the distance to the tube's own end, not to
    // the cut of a slice.
    float length = full.back().s;
    auto rings = art::sliceRings(full, shape.t0, shape.t1);
    Piece piece;
    auto& m = piece.mesh;
    for (size_t i = 0; i < rings.size(); ++i) {
        const auto& r = rings[i];
        // the tips of a tube sample a little way inside it, off the outline drawn round its end
        P2 along =
            (rings[std::min(i + 1, rings.size() - 1)].c - rings[i == 0 ? 0 : i - 1].c).normalized();
        // The shift is 10 pixels forward at s = 0, 6 at s = 4 and none from s = 10 on, until the
        // far end pulls back in the same way. In a tube only 12 long the middle gets 4 - 4 = 0.
        P2 uvCenter = r.c + along * (std::max(0.0f, UvInset - r.s) -
                                     std::max(0.0f, UvInset - (length - r.s)));
        for (int k = 0; k < Segments; ++k) {
            float theta = 6.2831853f * float(k) / float(Segments);
            float c = std::cos(theta), s = std::sin(theta);
            // cos spans the drawn height and sin the depth: k = 0 lies on the upper or lower edge,
            // k = 5 on the flank at depth + r.w.
            P2 q = r.c + r.n * (r.h * shape.flatten * c);
            m.positions.push_back(frame.toModel(q, depth + r.w * s));
            // Only cos enters here, so vertices k and 20 - k, on opposite flanks, share a page
            // pixel. A ring with h = 30 samples at most 20 pixels from its center, one with h = 10
            // or less just the center line.
            P2 t = uvCenter + r.n * (std::max(0.0f, r.h - UvInset) * c);
            m.uvs.push_back(ModelBuilder::pageToUv(t.x, t.y));
        }
    }
    for (size_t i = 0; i + 1 < rings.size(); ++i) {
        Vec inside = frame.toModel(rings[i].c, depth);
        for (int k = 0; k < Segments; ++k) {
            uint32_t a = uint32_t(i * Segments + size_t(k));
            // The modulo closes the ring. No doubled seam vertices are needed, because the texture
            // runs out and back around the ring rather than wrapping.
            uint32_t b = uint32_t(i * Segments + size_t((k + 1) % Segments));
            uint32_t c = a + Segments, d = b + Segments;
            addFace(piece, a, c, d, inside);
            addFace(piece, a, d, b, inside);
        }
    }
    finish(piece);
    return piece;
}

// A lens: thickest at the center, meeting in a sharp rim along the drawn outline.
Piece platePiece(const art::Shape& shape, float depth, const PageFrame& frame) {
    Piece piece;
    auto& m = piece.mesh;
    const auto& outline = shape.outline;
    P2 c = shape.center;
    // Fractions of the way from center to outline; the square root below makes the half thickness
    // about 0.94, 0.73 and 0 of plateDepth.
    const float ts[] = {0.34f, 0.68f, 1.0f};
    uint32_t n = uint32_t(outline.size());
    auto addVertex = [&](P2 q, P2 uvPoint, float x) {
        m.positions.push_back(frame.toModel(q, x));
        m.uvs.push_back(ModelBuilder::pageToUv(uvPoint.x, uvPoint.y));
        return uint32_t(m.positions.size() - 1);
    };
    Vec inside{0, 0, 0};
    uint32_t rings[2][3]; // first vertex of each ring, front and back; the rim is shared
    uint32_t centers[2];
    for (int side = 0; side < 2; ++side) {
        float sign = side == 0 ? 1.0f : -1.0f;
        centers[side] = addVertex(c, c, depth + sign * shape.plateDepth);
        for (int ri = 0; ri < 3; ++ri) {
            if (ri == 2 && side == 1) {
                // The rim has zero thickness, so both sides use the same vertices, which closes
                // the lens and blends the normals across its edge.
                rings[1][2] = rings[0][2];
                continue;
            }
            rings[side][ri] = uint32_t(m.positions.size());
            float t = ts[ri];
            float thick = shape.plateDepth * std::sqrt(std::max(0.0f, 1 - t * t));
            for (uint32_t i = 0; i < n; ++i) {
                P2 q = lerp(c, outline[i], t);
                P2 uvPoint = q;
                if (ri == 2) {
                    P2 toCenter = c - q;
                    float len = toCenter.length();
                    // Moves the texture point, not the vertex, 10 pixels inward, or 40 % of the
                    // way if that is less: 8 pixels when the center is 20 away.
                    uvPoint = q + toCenter.normalized() * std::min(UvInset, len * 0.4f);
                }
                addVertex(q, uvPoint, depth + sign * thick);
            }
        }
    }
    // The back is wound opposite to the front so that one common flip suits both. Each side adds n
    // center triangles and 4n ring triangles, front first, as the sum below relies on.
    for (int side = 0; side < 2; ++side) {
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t j = (i + 1) % n;
            if (side == 0)
                addFace(piece, centers[0], rings[0][0] + i, rings[0][0] + j, inside);
            else
                addFace(piece, centers[1], rings[1][0] + j, rings[1][0] + i, inside);
            for (int ri = 0; ri < 2; ++ri) {
                uint32_t a = rings[side][ri] + i, b = rings[side][ri] + j;
                uint32_t cc = rings[side][ri + 1] + i, d = rings[side][ri + 1] + j;
                if (side == 0) {
                    addFace(piece, a, cc, d, inside);
                    addFace(piece, a, d, b, inside);
                } else {
                    addFace(piece, a, d, cc, inside);
                    addFace(piece, a, b, d, inside);
                }
            }
        }
    }
    // the back mirrors the front; turn both so the front (the first 5n faces) faces +X
    double score = 0;
    // Only the front counts, because over the whole closed lens the x parts cancel to zero.
    for (size_t f = 0; f < size_t(n) * 5; ++f) {
        Vec a = m.positions[m.indices[f * 3]], b = m.positions[m.indices[f * 3 + 1]],
            cc = m.positions[m.indices[f * 3 + 2]];
        score += cross(sub(b, a), sub(cc, a))[0];
    }
    orientAndShade(m, score, {1, 0, 0});
    return piece;
}

// A reflection reverses winding, so two corners are swapped to keep the outside out. Texture
// coordinates stay, giving both flanks the same drawing.
MeshData mirrored(const MeshData& in) {
    MeshData out = in;
    for (auto& p : out.positions)
        p[0] = -p[0];
    for (auto& nn : out.normals)
        nn[0] = -nn[0];
    for (size_t f = 0; f * 3 < out.indices.size(); ++f)
        std::swap(out.indices[f * 3 + 1], out.indices[f * 3 + 2]);
    return out;
}

void append(MeshData& to, const MeshData& from, Vec offset) {
    uint32_t base = uint32_t(to.positions.size());
    for (const auto& p : from.positions)
        to.positions.push_back(sub(p, offset));
    to.normals.insert(to.normals.end(), from.normals.begin(), from.normals.end());
    to.uvs.insert(to.uvs.end(), from.uvs.begin(), from.uvs.end());
    for (uint32_t i : from.indices)
        to.indices.push_back(base + i);
}

PageFrame frameFor(const art::Species& s) {
    float top = art::GroundY;
    for (const auto& part : s.parts) {
        if (part.restRoll != 0)
            continue; // spread wings do not stand up as drawn
        for (const auto& shape : part.shapes) {
            if (shape.isPlate()) {
                for (const auto& p : shape.outline)
                    top = std::min(top, p.y);
            } else {
                for (const auto& r : art::sampleTube(shape.tube, 40))
                    top = std::min(top, r.c.y - r.h * shape.flatten);
            }
        }
    }
    PageFrame frame;
    const art::Part* body = s.find("Body");
    assert(body);
    frame.originX = body->pivot.x;
    frame.unitsPerPixel = s.modelHeight / std::max(100.0f, art::GroundY - top);
    return frame;
}

// Rolls about z, storing the sine and cosine of half the angle: 90 degrees gives z = w = 0.707 and
// turns +y to -x.
std::array<float, 4> rollQuaternion(float degrees) {
    float half = degrees * 3.14159265f / 360.0f;
    return {0, 0, std::sin(half), std::cos(half)};
}

} // namespace

std::array<float, 2> ModelBuilder::pageToUv(float x, float y) {
    return {x / art::PageWidth, 1.0f - y / art::PageHeight};
}

ModelData ModelBuilder::build(int index, const std::string& skinImage) {
    const art::Species& s = art::species(index);
    PageFrame frame = frameFor(s);
    ModelData model;
    model.skinImage = skinImage;
    NodeData root;
    root.name = s.name;
    model.nodes.push_back(root);

    std::vector<Vec> worldPivot{{0, 0, 0}};
    auto addNode = [&](const art::Part& part, bool twin) {
        NodeData node;
        node.name = twin ? part.twin : part.name;
        node.parent = part.parent.empty() ? 0 : model.find(part.parent);
        assert(node.parent >= 0 && "parents are listed before their children");
        Vec pivot = frame.toModel(part.pivot, part.pivotDepth);
        for (const auto& shape : part.shapes) {
            Piece piece = shape.isPlate() ? platePiece(shape, shape.depth, frame)
                                          : tubePiece(shape, shape.depth, frame);
            MeshData near = piece.mesh;
            MeshData side = twin ? mirrored(near) : near;
            // A twin's geometry is mirrored, so the pivot taken off it must be mirrored too. A
            // paired shape puts both flanks into this one node.
            append(node.mesh, side, twin ? Vec{-pivot[0], pivot[1], pivot[2]} : pivot);
            if (shape.pair)
                append(node.mesh, twin ? near : mirrored(near),
                       twin ? Vec{-pivot[0], pivot[1], pivot[2]} : pivot);
        }
        if (twin)
            pivot[0] = -pivot[0];
        node.translation = sub(pivot, worldPivot[size_t(node.parent)]);
        if (part.restRoll != 0) {
            // roll so that what is drawn pointing up swings out over the part's own flank
            node.rotation = rollQuaternion(part.restRoll);
            float side = part.pivotDepth >= 0 ? 1.0f : -1.0f;
            // On the +x side, drawn up must swing toward +x; a roll of 90 would send it to -x, so
            // -90 is taken.
            if (rotate(node.rotation, {0, 1, 0})[0] * side < 0)
                node.rotation = rollQuaternion(-part.restRoll);
            // Mirroring a rotation in x keeps its x and w and negates its y and z.
            if (twin)
                node.rotation = {node.rotation[0], -node.rotation[1], -node.rotation[2],
                                 node.rotation[3]};
        }
        model.nodes.push_back(std::move(node));
        worldPivot.push_back(pivot);
    };
    for (const auto& part : s.parts) {
        addNode(part, false);
        if (!part.twin.empty())
            addNode(part, true);
    }

    // stand on y = 0: the lowest point of the legs in the rest pose (of everything if legless)
    float lowest = 1e9f, lowestAny = 1e9f;
    for (size_t i = 1; i < model.nodes.size(); ++i) {
        const auto& node = model.nodes[i];
        for (const auto& p : node.mesh.positions) {
            float y = add(worldPivot[i], rotate(node.rotation, p))[1];
            lowestAny = std::min(lowestAny, y);
            if (node.name.rfind("Leg", 0) == 0)
                lowest = std::min(lowest, y);
        }
    }
    // Still near the start value, so no vertex belongs to a node whose name begins with Leg.
    if (lowest > 1e8f)
        lowest = lowestAny;
    int body = model.find("Body");
    // Moving the body carries its descendants along: a lowest point of 0.03 lowers it by 0.03. The
    // height test leaves a model without vertices where it is.
    if (body > 0 && lowest < 1e8f)
        model.nodes[size_t(body)].translation[1] -= lowest;
    return model;
}

} // namespace bv::models
