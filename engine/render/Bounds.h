#pragma once
// An axis-aligned box given by its centre and half size, in whatever space its user says.

#include <algorithm>

#include "engine/core/Math.h"

namespace bv {

struct Bounds {
    Vec3 center{};
    Vec3 extents{}; // half the size along each axis

    constexpr Bounds() = default;
    constexpr Bounds(Vec3 c, Vec3 size) : center(c), extents(size * 0.5f) {}
    static constexpr Bounds fromMinMax(Vec3 lo, Vec3 hi) { return {(lo + hi) * 0.5f, hi - lo}; }

    constexpr Vec3 size() const { return extents * 2.0f; }
    constexpr Vec3 min() const { return center - extents; }
    constexpr Vec3 max() const { return center + extents; }

    constexpr bool contains(Vec3 p) const {
        Vec3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
               p.z <= hi.z;
    }
    constexpr bool intersects(const Bounds& o) const {
        Vec3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
               a1.z >= b0.z;
    }
    void encapsulate(Vec3 p) {
        Vec3 lo = min(), hi = max();
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        *this = fromMinMax(lo, hi);
    }
    // The box holding this one after `m` (its eight corners transformed).
    Bounds transformed(const Mat4& m) const {
        Vec3 c = m.transformPoint(center);
        Vec3 e{};
        for (int row = 0; row < 3; ++row)
            e[row] = std::abs(m.at(row, 0)) * extents.x + std::abs(m.at(row, 1)) * extents.y +
                     std::abs(m.at(row, 2)) * extents.z;
        Bounds b;
        b.center = c;
        b.extents = e;
        return b;
    }
};

} // namespace bv
