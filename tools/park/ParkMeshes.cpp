/*
 * Builds shapes out of single triangles appended to a caller's MeshData. The shape methods work
 * out corner points and hand them to triangle or twoSided, which settle the winding and pass them
 * to push, where each triangle gets its own three vertices. Calls add to what the mesh already
 * holds, so several shapes can share one mesh, and that mesh must outlive the ShapeMesh that
 * refers to it.
 */
#include "tools/park/ParkMeshes.h"

#include <cmath>
#include <vector>

namespace bv::park {
namespace {

constexpr float Pi = 3.14159265f;

V3 sub(V3 a, V3 b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
V3 add(V3 a, V3 b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
V3 mul(V3 a, float s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
V3 cross(V3 a, V3 b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(V3 a, V3 b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// A zero vector, as a triangle without area gives, becomes straight up instead of a division by
// zero.
V3 unit(V3 a) {
    float l = std::sqrt(dot(a, a));
    return l > 0 ? mul(a, 1 / l) : V3{0, 1, 0};
}

void push(MeshData& m, V3 a, V3 b, V3 c, int swatch) {
    V3 n = unit(cross(sub(b, a), sub(c, a)));
    auto uv = swatchUv(swatch);
    // Taken before the vertices go in, so the indices stay right in a mesh that already holds
    // shapes.
    auto base = uint32_t(m.positions.size());
    for (V3 p : {a, b, c}) {
        m.positions.push_back(p);
        m.normals.push_back(n);
        m.uvs.push_back(uv);
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

} // namespace

std::array<float, 2> swatchUv(int swatch) {
    // Aims at the middle of the cell, to keep neighbouring colours out when the texture is
    // filtered. Swatch 9 is column 1, row 1, so u = 1.5 / 8 = 0.1875 and v = 0.8125.
    int cx = swatch % 8, cy = swatch / 8;
    // v up: row 0 of the picture is the top
    return {(float(cx) + 0.5f) / 8, 1 - (float(cy) + 0.5f) / 8};
}

void ShapeMesh::triangle(V3 a, V3 b, V3 c, int swatch, V3 inside) {
    V3 n = cross(sub(b, a), sub(c, a));
    V3 mid = mul(add(add(a, b), c), 1.0f / 3);
    // A negative product means the normal points toward `inside`, and swapping two corners turns
    // it round. `inside` must lie off the triangle's plane, or the product is 0 and the winding
    // stays as given.
    if (dot(n, sub(mid, inside)) < 0)
        std::swap(b, c);
    push(m_, a, b, c, swatch);
}

void ShapeMesh::twoSided(V3 a, V3 b, V3 c, int swatch) {
    push(m_, a, b, c, swatch);
    push(m_, a, c, b, swatch);
}

void ShapeMesh::cone(V3 base, float radius, float height, int segments, int swatch, float turn) {
    V3 tip = add(base, {0, height, 0});
    // This point moves with the sign of height, so a negative height gives a cone that points down
    // with its faces still outward, as arrowMesh needs. turn is in radians.
    V3 inside = add(base, {0, height * 0.3f, 0});
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * Pi * float(i) / float(segments) + turn;
        float a1 = 2 * Pi * float(i + 1) / float(segments) + turn;
        V3 p0 = add(base, {std::cos(a0) * radius, 0, std::sin(a0) * radius});
        V3 p1 = add(base, {std::cos(a1) * radius, 0, std::sin(a1) * radius});
        triangle(p0, p1, tip, swatch, inside);
        triangle(p0, p1, base, swatch, tip);
    }
}

// Makes the sides and the top but no bottom face, so the base should rest on or in something.
void ShapeMesh::cylinder(V3 base, float radius, float height, int segments, int swatch) {
    V3 top = add(base, {0, height, 0});
    V3 inside = add(base, {0, height * 0.5f, 0});
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * Pi * float(i) / float(segments),
              a1 = 2 * Pi * float(i + 1) / float(segments);
        V3 d0{std::cos(a0) * radius, 0, std::sin(a0) * radius};
        V3 d1{std::cos(a1) * radius, 0, std::sin(a1) * radius};
        V3 b0 = add(base, d0), b1 = add(base, d1), t0 = add(top, d0), t1 = add(top, d1);
        triangle(b0, b1, t1, swatch, inside);
        triangle(b0, t1, t0, swatch, inside);
        triangle(t0, t1, top, swatch, inside);
    }
}

void ShapeMesh::blob(V3 centre, V3 radii, int swatch, uint32_t seed, float lumps) {
    const float t = (1 + std::sqrt(5.0f)) / 2;
    std::vector<V3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                         {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<int, 3>> f = {
        {0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
        {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
        {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (V3& p : v)
        p = unit(p);
    // one split: every edge gets its middle point, shared between its two faces
    std::vector<std::array<int, 3>> split;
    std::vector<std::pair<uint64_t, int>> mids;
    // The two faces at an edge must share its middle point: separate copies would get different
    // lumps below and open cracks. The smaller index goes in the high half of the key, so a-b and
    // b-a match. The 12 corners and 30 edges give 42 points and 80 faces.
    auto mid = [&](int a, int b) {
        uint64_t key = uint64_t(std::min(a, b)) << 32 | uint64_t(std::max(a, b));
        for (auto& [k, i] : mids)
            if (k == key)
                return i;
        v.push_back(unit(mul(add(v[size_t(a)], v[size_t(b)]), 0.5f)));
        mids.push_back({key, int(v.size() - 1)});
        return int(v.size() - 1);
    };
    for (auto [a, b, c] : f) {
        int ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
        split.push_back({a, ab, ca});
        split.push_back({b, bc, ab});
        split.push_back({c, ca, bc});
        split.push_back({ab, bc, ca});
    }
    // The lumps come after the split, because mid needs its points on a unit ball about the
    // origin. With lumps = 0.3 a point is scaled by 0.85 to 1.15.
    uint32_t s = seed * 747796405u + 2891336453u;
    for (V3& p : v) {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        float k = 1 + lumps * (float(s % 1000) / 1000 - 0.5f);
        p = add(centre, {p[0] * radii[0] * k, p[1] * radii[1] * k, p[2] * radii[2] * k});
    }
    for (auto [a, b, c] : split)
        triangle(v[size_t(a)], v[size_t(b)], v[size_t(c)], swatch, centre);
}

void ShapeMesh::box(V3 c, V3 h, float turnDeg, int swatch) {
    float a = turnDeg * Pi / 180, ca = std::cos(a), sa = std::sin(a);
    // The bits of i choose the side: 1 for x, 2 for y, 4 for z, so corner 5 is +x, -y, +z. The
    // rows of `faces` go round each face in order, which its two triangles need to cover it.
    auto corner = [&](int i) {
        float x = (i & 1 ? h[0] : -h[0]), y = (i & 2 ? h[1] : -h[1]), z = (i & 4 ? h[2] : -h[2]);
        return V3{c[0] + x * ca - z * sa, c[1] + y, c[2] + x * sa + z * ca};
    };
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (auto& q : faces) {
        triangle(corner(q[0]), corner(q[1]), corner(q[2]), swatch, c);
        triangle(corner(q[0]), corner(q[2]), corner(q[3]), swatch, c);
    }
}

void ShapeMesh::ring(V3 c, float inner, float outer, int segments, int swatch) {
    for (int i = 0; i < segments; ++i) {
        float a0 = 2 * Pi * float(i) / float(segments),
              a1 = 2 * Pi * float(i + 1) / float(segments);
        V3 i0 = add(c, {std::cos(a0) * inner, 0, std::sin(a0) * inner});
        V3 i1 = add(c, {std::cos(a1) * inner, 0, std::sin(a1) * inner});
        V3 o0 = add(c, {std::cos(a0) * outer, 0, std::sin(a0) * outer});
        V3 o1 = add(c, {std::cos(a1) * outer, 0, std::sin(a1) * outer});
        twoSided(i0, o0, o1, swatch);
        twoSided(i0, o1, i1, swatch);
    }
}

} // namespace bv::park
