/*
 * Samples a spine of knots into a row of elliptical cross-sections and turns such rows into closed
 * page outlines. sampleTube lays a dense curve through the knots, walks it at even arc length,
 * derives a normal for each ring from its neighbors, adds the caps and finally numbers the rings
 * by arc length. sliceRings relies on that numbering to cut a stretch out, and ringOutline walks
 * the result up one side and back down the other. ArtRandom is separate: its sequence depends on
 * nothing but its state, so the order and number of draws decide what a caller gets.
 */
#include "content/art/dinos/ShapeGeometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace bv::art {

float P2::length() const {
    return std::sqrt(x * x + y * y);
}

P2 P2::normalized() const {
    float l = length();
    // Coincident points have no direction; the fixed unit vector keeps a division by zero from
    // spreading NaN into normals and caps.
    return l > 1e-6f ? P2{x / l, y / l} : P2{1, 0};
}

P2 lerp(P2 a, P2 b, float t) {
    return a + (b - a) * t;
}

namespace {

// The weights need not lie between 0 and 1: sampleTube passes 2 and -1 to extrapolate past an end.
Knot mixKnot(const Knot& a, const Knot& b, float ka, float kb) {
    return {a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.h * ka + b.h * kb, a.w * ka + b.w * kb};
}

// Passes through p1 at t = 0, where the weights are 0, 1, 0, 0, and reaches p2 at t = 1; p0 and p3
// only shape the tangents.
Knot catmullRom(const Knot& p0, const Knot& p1, const Knot& p2, const Knot& p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    float a = -0.5f * t3 + t2 - 0.5f * t;
    float b = 1.5f * t3 - 2.5f * t2 + 1.0f;
    float c = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
    float d = 0.5f * t3 - 0.5f * t2;
    Knot k;
    k.x = a * p0.x + b * p1.x + c * p2.x + d * p3.x;
    k.y = a * p0.y + b * p1.y + c * p2.y + d * p3.y;
    // the profile must never overshoot below zero between thin knots
    k.h = std::max(0.0f, a * p0.h + b * p1.h + c * p2.h + d * p3.h);
    k.w = std::max(0.0f, a * p0.w + b * p1.w + c * p2.w + d * p3.w);
    return k;
}

Ring mixRing(const Ring& a, const Ring& b, float t) {
    Ring r;
    r.c = lerp(a.c, b.c, t);
    // Blending two unit normals shortens them, and top() and bottom() need unit length for h to be
    // the true half height.
    r.n = lerp(a.n, b.n, t).normalized();
    r.h = a.h + (b.h - a.h) * t;
    r.w = a.w + (b.w - a.w) * t;
    r.s = a.s + (b.s - a.s) * t;
    return r;
}

// rings closing one end of the tube down to a point, ordered outward from the end ring
std::vector<Ring> capRings(const Ring& end, P2 outward, float capFraction, float spacing) {
    std::vector<Ring> out;
    float e = capFraction * end.h;
    if (e <= 0.5f)
        return out;
    // The factor 1.6 is close to a quarter circle's length per radius. With e = 40 and spacing 14
    // this gives ceil(4.57) = 5 rings.
    int k = std::max(4, int(std::ceil(e * 1.6f / spacing)));
    // Starts at 1 because the end ring itself is already part of the body.
    for (int i = 1; i <= k; ++i) {
        float phi = 1.5707963f * float(i) / float(k);
        Ring r = end;
        r.c = end.c + outward * (e * std::sin(phi));
        // The last ring is set to exactly zero, since the cosine of the rounded angle would leave
        // a tiny remainder and the tip would not close.
        float f = i == k ? 0.0f : std::cos(phi);
        r.h = end.h * f;
        r.w = end.w * f;
        out.push_back(r);
    }
    return out;
}

} // namespace

std::vector<Ring> sampleTube(const TubeSpec& tube, float spacing) {
    assert(tube.knots.size() >= 2);
    const auto& kn = tube.knots;
    size_t n = kn.size();
    // Beyond either end a knot is extrapolated in a straight line, 2 * end - neighbor, so the
    // first and last spans also have four control knots.
    auto knotAt = [&](long i) -> Knot {
        if (i < 0)
            return mixKnot(kn[0], kn[1], 2.0f, -1.0f);
        if (i >= long(n))
            return mixKnot(kn[n - 1], kn[n - 2], 2.0f, -1.0f);
        return kn[size_t(i)];
    };

    std::vector<Knot> dense;
    const int sub = 24;
    for (size_t i = 0; i + 1 < n; ++i) {
        // j stops short of sub so that a knot shared by two spans is not stored twice; the final
        // knot is added after the loop. Three knots give 2 * 24 + 1 = 49 points.
        for (int j = 0; j < sub; ++j) {
            dense.push_back(catmullRom(knotAt(long(i) - 1), kn[i], kn[i + 1], knotAt(long(i) + 2),
                                       float(j) / float(sub)));
        }
    }
    dense.push_back(kn[n - 1]);

    std::vector<float> len(dense.size(), 0.0f);
    for (size_t i = 1; i < dense.size(); ++i) {
        len[i] = len[i - 1] + P2{dense[i].x - dense[i - 1].x, dense[i].y - dense[i - 1].y}.length();
    }
    float total = len.back();
    // Spacing is an upper limit: a 100 px spine at 14 gets 8 gaps, so 9 rings 12.5 px apart. Two
    // rings are the minimum the normals and caps below need.
    int count = std::max(2, int(std::ceil(total / spacing)) + 1);

    std::vector<Ring> body;
    size_t seg = 0;
    for (int i = 0; i < count; ++i) {
        float target = total * float(i) / float(count - 1);
        // Targets only grow, so seg never has to go back; the size test keeps seg + 1 a valid
        // index.
        while (seg + 2 < dense.size() && len[seg + 1] < target)
            ++seg;
        float span = len[seg + 1] - len[seg];
        float t = span > 1e-6f ? std::clamp((target - len[seg]) / span, 0.0f, 1.0f) : 0.0f;
        Knot k = mixKnot(dense[seg], dense[seg + 1], 1.0f - t, t);
        Ring r;
        r.c = {k.x, k.y};
        r.h = k.h;
        r.w = k.w;
        body.push_back(r);
    }
    for (size_t i = 0; i < body.size(); ++i) {
        P2 a = body[i == 0 ? 0 : i - 1].c;
        P2 b = body[std::min(i + 1, body.size() - 1)].c;
        P2 t = (b - a).normalized();
        // The tangent turned a quarter: a spine running right, (1, 0), gets (0, -1), which is up
        // on the page.
        body[i].n = P2{t.y, -t.x};
    }

    std::vector<Ring> rings;
    if (tube.capStart > 0) {
        P2 back = (body[0].c - body[1].c).normalized();
        auto cap = capRings(body.front(), back, tube.capStart, spacing);
        rings.insert(rings.end(), cap.rbegin(), cap.rend());
    }
    rings.insert(rings.end(), body.begin(), body.end());
    if (tube.capEnd > 0) {
        P2 fwd = (body[body.size() - 1].c - body[body.size() - 2].c).normalized();
        auto cap = capRings(body.back(), fwd, tube.capEnd, spacing);
        rings.insert(rings.end(), cap.begin(), cap.end());
    }
    // Measured again over the joined list, because caps shift the start: s = 0 is the tip of the
    // start cap when there is one.
    rings[0].s = 0;
    for (size_t i = 1; i < rings.size(); ++i)
        rings[i].s = rings[i - 1].s + (rings[i].c - rings[i - 1].c).length();
    return rings;
}

std::vector<Ring> sliceRings(const std::vector<Ring>& rings, float t0, float t1) {
    assert(rings.size() >= 2 && t0 < t1);
    if (t0 <= 0.0f && t1 >= 1.0f)
        return rings;
    float total = rings.back().s;
    float a = total * t0, b = total * t1;
    auto ringAt = [&](float s) {
        for (size_t i = 1; i < rings.size(); ++i) {
            if (rings[i].s >= s) {
                float span = rings[i].s - rings[i - 1].s;
                float t = span > 1e-6f ? (s - rings[i - 1].s) / span : 0.0f;
                return mixRing(rings[i - 1], rings[i], std::clamp(t, 0.0f, 1.0f));
            }
        }
        // Reached when rounding puts s just past the last ring.
        return rings.back();
    };
    std::vector<Ring> out;
    out.push_back(ringAt(a));
    for (const auto& r : rings) {
        // Rings within half a pixel of a cut are dropped, as the exact end rings stand in for them
        // and near-duplicates would give unreliable directions.
        if (r.s > a + 0.5f && r.s < b - 0.5f)
            out.push_back(r);
    }
    out.push_back(ringAt(b));
    return out;
}

std::vector<P2> ringOutline(const std::vector<Ring>& rings) {
    std::vector<P2> out;
    out.reserve(rings.size() * 2);
    for (const auto& r : rings)
        out.push_back(r.top());
    for (auto it = rings.rbegin(); it != rings.rend(); ++it)
        out.push_back(it->bottom());
    return out;
}

std::vector<P2> smoothClosed(const std::vector<P2>& points, int steps) {
    std::vector<P2> out;
    size_t n = points.size();
    if (n < 3)
        return points;
    for (size_t i = 0; i < n; ++i) {
        // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at i =
        // 0.
        Knot p0{points[(i + n - 1) % n].x, points[(i + n - 1) % n].y, 0, 0};
        Knot p1{points[i].x, points[i].y, 0, 0};
        Knot p2{points[(i + 1) % n].x, points[(i + 1) % n].y, 0, 0};
        Knot p3{points[(i + 2) % n].x, points[(i + 2) % n].y, 0, 0};
        for (int j = 0; j < steps; ++j) {
            Knot k = catmullRom(p0, p1, p2, p3, float(j) / float(steps));
            out.push_back({k.x, k.y});
        }
    }
    return out;
}

uint64_t ArtRandom::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

float ArtRandom::uniform(float lo, float hi) {
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2 to the power
    // -53.
    double u = double(next() >> 11) * (1.0 / 9007199254740992.0);
    return lo + float(u) * (hi - lo);
}

int ArtRandom::below(int n) {
    // An empty range returns 0 without advancing the state.
    return n <= 0 ? 0 : int(next() % uint64_t(n));
}

} // namespace bv::art
