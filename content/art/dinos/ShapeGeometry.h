#pragma once
// Geometry shared by the coloring pages and the dinosaur models. Everything is authored in page
// pixels of the 2000 x 1351 page (x right, y down, origin at the page's top-left); depth (the
// dinosaur's left-right axis) is in the same pixel unit, positive toward the viewer, who sees the
// dinosaur's right flank with its head to the right.
//
// A tube is a lofted limb: a spine through knots, each with a half height in the drawing plane
// and a half depth across it. Its drawn outline is exactly the silhouette of the rings the model
// is built from, which is what lets the coloring land on the matching body part.

#include <cstdint>
#include <vector>

namespace bv::art {

constexpr float PageWidth = 2000.0f;
constexpr float PageHeight = 1351.0f;

struct P2 {
    float x = 0, y = 0;
    P2 operator+(P2 o) const { return {x + o.x, y + o.y}; }
    P2 operator-(P2 o) const { return {x - o.x, y - o.y}; }
    P2 operator*(float s) const { return {x * s, y * s}; }
    float length() const;
    P2 normalized() const;
};

P2 lerp(P2 a, P2 b, float t);

// A spine point: position on the page, half height in the page plane, half depth across it.
struct Knot {
    float x = 0, y = 0, h = 0, w = 0;
};

// One cross-section of a sampled tube: an ellipse around c with half axes h (along n, in the
// page plane) and w (depth). s is the arc length from the start of the tube in page pixels.
struct Ring {
    P2 c;
    P2 n;
    float h = 0, w = 0;
    float s = 0;
    P2 top() const { return c + n * h; }
    P2 bottom() const { return c - n * h; }
};

struct TubeSpec {
    std::vector<Knot> knots;
    float capStart = 0.8f; // rounded end length as a fraction of the end's half height, 0 = open
    float capEnd = 0.8f;
};

// Rings along the spine (Catmull-Rom through the knots, even spacing), including the rounded caps
// that close an end down to a point. Deterministic for a given tube.
std::vector<Ring> sampleTube(const TubeSpec& tube, float spacing = 14.0f);

// The rings between arc-length fractions t0 and t1 of a sampled tube, with exact end rings.
std::vector<Ring> sliceRings(const std::vector<Ring>& rings, float t0, float t1);

// The closed outline of a run of rings: top edge forward, bottom edge back.
std::vector<P2> ringOutline(const std::vector<Ring>& rings);

// A closed Catmull-Rom curve through the points, `steps` samples per span.
std::vector<P2> smoothClosed(const std::vector<P2>& points, int steps = 8);

// Deterministic generator (splitmix64): the same seed gives the same pages and models everywhere.
class ArtRandom {
public:
    explicit ArtRandom(uint64_t seed)
        : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next();
    float uniform(float lo, float hi); // [lo, hi)
    int below(int n);                  // [0, n)

private:
    uint64_t state_;
};

} // namespace bv::art
