/*
 * Works out the park's plan from formulas and two seeded random sequences, so that repeated calls
 * agree. lakeRadius and pathDistance are the basic measures: groundHeight shapes the land with
 * them, props refuses places by them, and waypointLoops uses lakeRadius and the finished props to
 * find open ground. The paths and props are built on first use and kept in function statics, while
 * waypointLoops works its loops out anew on each call.
 */
#include "tools/park/ParkLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "content/art/dinos/Species.h"

namespace bv::park {
namespace {

constexpr float Pi = 3.14159265f;

// a small fixed random sequence, the same on every machine
struct Rng {
    // The state must not be zero, since the shifts would then give zero for ever; the two seeds
    // used here, 17 and 2015, both start it non-zero.
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed * 2654435761u + 12345u) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // The top 24 bits fit a float exactly, so the result runs from 0 up to but not including 1.
    float unit() { return float(next() >> 8) / float(1u << 24); }
    float range(float a, float b) { return a + (b - a) * unit(); }
};

// An eased step from 0 at e0 to 1 at e1, level at both ends so that blended ground shows no
// crease. The two must differ, as their difference divides.
float smooth(float e0, float e1, float v) {
    float t = std::clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Projects p onto the line and clamps to the segment's ends. A segment of no length gives t = 0,
// so the distance is then to a.
float segmentDistance(P2 p, P2 a, P2 b) {
    float dx = b.x - a.x, dz = b.z - a.z;
    float len2 = dx * dx + dz * dz;
    float t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f) : 0;
    float ex = a.x + dx * t - p.x, ez = a.z + dz * t - p.z;
    return std::sqrt(ex * ex + ez * ez);
}

// the paths: a winding loop round the middle of the park, and branches to the food and lake
const std::vector<std::vector<P2>>& paths() {
    static const std::vector<std::vector<P2>> lines = [] {
        std::vector<std::vector<P2>> out;
        std::vector<P2> loop;
        // Counting to 48 inclusive puts the 49th point on the first again, so the last segment
        // closes the ring.
        for (int i = 0; i <= 48; ++i) {
            float a = 2 * Pi * float(i) / 48;
            float r = 1 + 0.12f * std::sin(3 * a + 0.7f);
            loop.push_back({-1.0f + 15.5f * r * std::cos(a), 1.5f + 11.0f * r * std::sin(a)});
        }
        out.push_back(loop);
        out.push_back({{-7.5f, 3.6f}, {-8.0f, -1.0f}, {-6.5f, -7.5f}});
        out.push_back({{6.0f, -3.4f}, {4.5f, -8.0f}, {2.0f, -18.0f}});
        out.push_back({{-16.0f, 4.0f}, {-22.0f, 6.5f}, {-27.0f, 6.0f}});
        out.push_back({{7.0f, 12.0f}, {1.5f, 19.0f}, {-4.0f, 24.0f}});
        return out;
    }();
    return lines;
}

} // namespace

float lakeRadius(float x, float z) {
    float dx = (x - LakeCentre.x) / LakeRadiusX, dz = (z - LakeCentre.z) / LakeRadiusZ;
    // a slightly wobbly shore
    float a = std::atan2(dz, dx);
    // The two waves add up to at most 0.13, so wobble stays between 0.87 and 1.13 and can be
    // divided by.
    float wobble = 1 + 0.08f * std::sin(3 * a + 1.1f) + 0.05f * std::sin(5 * a);
    return std::sqrt(dx * dx + dz * dz) / wobble;
}

// Tries all 56 segments (48 of the loop, 8 of the branches) on each call. groundTexture asks once
// per pixel, so the cost here matters.
float pathDistance(float x, float z) {
    float best = 1e9f;
    for (const auto& line : paths())
        for (size_t i = 0; i + 1 < line.size(); ++i)
            best = std::min(best, segmentDistance({x, z}, line[i], line[i + 1]));
    return best;
}

float groundHeight(float x, float z) {
    float h = BaseHeight + 0.22f * std::sin(0.21f * x + 0.4f) * std::cos(0.17f * z) +
              0.14f * std::sin(0.33f * x - 0.27f * z + 1.3f) +
              0.05f * std::sin(0.9f * x + 0.2f) * std::sin(0.7f * z + 0.5f);
    // the paths lie a little flatter and lower
    float onPath = 1 - smooth(PathHalfWidth * 0.6f, PathHalfWidth * 1.6f, pathDistance(x, z));
    h = h - onPath * 0.03f;
    // the lake bed
    float r = lakeRadius(x, z);
    // Full depth up to radius 0.75, none from 1.15 outward. At the lake's centre the ground is
    // about 6.9 + 0.04 - 0.55 = 6.39, which is 0.33 below WaterLevel.
    h -= (1 - smooth(0.75f, 1.15f, r)) * 0.55f;
    // the land rises toward the park's edge, behind the fence
    float edge = std::max({WalkMinX - x, x - WalkMaxX, WalkMinZ - z, z - WalkMaxZ, 0.0f});
    h += smooth(0, 9, edge) * 1.6f;
    return h;
}

// A table of the park's props, placed in groups; long because the park has many.
const std::vector<Prop>& props() {
    static const std::vector<Prop> all = [] {
        std::vector<Prop> out;
        // Each draw depends on the draws before it, and most placements on the props already
        // listed. Adding, removing or reordering a step therefore shifts what is placed after it,
        // and with it the blocked ground and the waypoints.
        Rng rng(17);
        // The room kept from an earlier prop grows with that prop's size: a flower with margin
        // 0.05 beside a rock of size 0.5 needs (0.5 + 0.05) * 0.8 = 0.44 between their middles.
        auto clear = [&](float x, float z, float margin) {
            if (lakeRadius(x, z) < 1.25f)
                return false;
            if (pathDistance(x, z) < PathHalfWidth + margin)
                return false;
            for (P2 f : {GrassFood, MeatFood, GrassSpot, MeatSpot})
                if (std::hypot(x - f.x, z - f.z) < 2.5f + margin)
                    return false;
            for (const Prop& p : out)
                if (std::hypot(x - p.at.x, z - p.at.z) < (p.size + margin) * 0.8f)
                    return false;
            return true;
        };
        // a belt of trees outside the fence, thick enough that the camera never sees past it
        for (int i = 0; i < 900 && out.size() < 260; ++i) {
            float x = rng.range(ParkMinX, ParkMaxX), z = rng.range(ParkMinZ, ParkMaxZ);
            bool inside = x > WalkMinX - 0.5f && x < WalkMaxX + 0.5f && z > WalkMinZ - 0.5f &&
                          z < WalkMaxZ + 0.5f;
            if (inside || !clear(x, z, 0.6f))
                continue;
            bool pine = rng.unit() < 0.45f;
            // Braces evaluate their items from left to right, so size, turn and variant take their
            // random numbers in a fixed order; function arguments would not promise that.
            out.push_back({pine ? Prop::Pine : Prop::Tree,
                           {x, z},
                           rng.range(1.3f, 2.3f),
                           rng.range(0, 360),
                           int(rng.next() % 3)});
        }
        // groves and single trees inside the park
        const P2 groves[] = {{-18, 15}, {-20, -8}, {18, -12}, {21, 3},
                             {-2, -14}, {-11, 18}, {0, 9}};
        for (P2 g : groves)
            for (int i = 0; i < 14; ++i) {
                float x = g.x + rng.range(-3.5f, 3.5f), z = g.z + rng.range(-3.0f, 3.0f);
                if (!clear(x, z, 0.8f))
                    continue;
                bool pine = rng.unit() < 0.3f;
                out.push_back({pine ? Prop::Pine : Prop::Tree,
                               {x, z},
                               rng.range(0.9f, 1.6f),
                               rng.range(0, 360),
                               int(rng.next() % 3)});
            }
        // bushes, rocks, ferns and flowers scattered over the grass
        struct Scatter {
            Prop::Kind kind;
            int count;
            float lo, hi;
        };
        for (Scatter s :
             {Scatter{Prop::Rock, 40, 0.25f, 0.7f}, Scatter{Prop::Bush, 45, 0.35f, 0.7f},
              Scatter{Prop::Fern, 110, 0.25f, 0.5f}, Scatter{Prop::Flower, 160, 0.12f, 0.2f}}) {
            int placed = 0;
            // Up to eight tries for each prop wanted, so the loop ends even when the grass is full
            // and fewer are placed.
            for (int i = 0; i < s.count * 8 && placed < s.count; ++i) {
                float x = rng.range(WalkMinX - 4, WalkMaxX + 4),
                      z = rng.range(WalkMinZ - 4, WalkMaxZ + 4);
                if (!clear(x, z, s.kind == Prop::Flower ? 0.05f : 0.3f))
                    continue;
                out.push_back({s.kind,
                               {x, z},
                               rng.range(s.lo, s.hi),
                               rng.range(0, 360),
                               int(rng.next() % 4)});
                ++placed;
            }
        }
        // patches of flowers in the meadows, the way the pages draw them
        const P2 patches[] = {{-4, 3},  {3, 6},  {-12, -3}, {9, -6},
                              {-6, 13}, {14, 2}, {-16, 9},  {1, -4}};
        for (P2 c : patches)
            for (int i = 0; i < 14; ++i) {
                float x = c.x + rng.range(-1.4f, 1.4f), z = c.z + rng.range(-1.0f, 1.0f);
                if (!clear(x, z, 0.02f))
                    continue;
                out.push_back({Prop::Flower,
                               {x, z},
                               rng.range(0.12f, 0.2f),
                               rng.range(0, 360),
                               int(rng.next() % 4)});
            }
        // rocks round the lake's shore
        for (int i = 0; i < 16; ++i) {
            float a = 2 * Pi * float(i) / 16 + rng.range(-0.1f, 0.1f);
            // These stand at 1.08 to 1.1 of the plain ellipse, where clear would refuse nearly all
            // of them as too close to the water, so just the paths are checked.
            float x = LakeCentre.x + std::cos(a) * LakeRadiusX * 1.08f;
            float z = LakeCentre.z + std::sin(a) * LakeRadiusZ * 1.1f;
            if (pathDistance(x, z) < PathHalfWidth + 0.3f)
                continue;
            out.push_back({i % 3 ? Prop::Rock : Prop::Fern,
                           {x, z},
                           rng.range(0.25f, 0.5f),
                           rng.range(0, 360),
                           int(rng.next() % 4)});
        }
        return out;
    }();
    return all;
}

// Zero means a dinosaur can walk through, and callers test for that before comparing distances. A
// tree of size 2 blocks 0.18 * 2 + 0.1 = 0.46.
float blockRadius(const Prop& p) {
    switch (p.kind) {
    case Prop::Tree:
    case Prop::Pine:
        return 0.18f * p.size + 0.1f;
    case Prop::Rock:
        return p.size * 0.8f;
    case Prop::Bush:
        return p.size * 0.6f;
    default:
        return 0;
    }
}

std::vector<std::vector<P2>> waypointLoops() {
    std::vector<std::vector<P2>> loops;
    Rng rng(2015);
    // Stricter than the test groundMesh cuts the walkable ground by (lake 1.3 against 1.1, props
    // 0.6 wider), so waypoints keep off its very edge.
    auto open = [](float x, float z) {
        if (x < WalkMinX + 1.5f || x > WalkMaxX - 1.5f || z < WalkMinZ + 1.5f ||
            z > WalkMaxZ - 1.5f)
            return false;
        if (lakeRadius(x, z) < 1.3f)
            return false;
        for (const Prop& p : props())
            if (blockRadius(p) > 0 && std::hypot(x - p.at.x, z - p.at.z) < blockRadius(p) + 0.6f)
                return false;
        return true;
    };
    // each dinosaur has a home somewhere in the park and a loop of 5 to 7 points around it;
    // homes are spread so that the first view already shows several of them
    for (int d = 0; d < art::SpeciesCount; ++d) {
        float a = 2 * Pi * float(d) / art::SpeciesCount + 0.3f;
        float ring = d % 2 ? 0.55f : 0.9f;
        P2 home{-0.5f + std::cos(a) * 16.0f * ring, 5.0f + std::sin(a) * 11.0f * ring};
        // no home in the lake: move it out along the line from the lake's centre
        while (lakeRadius(home.x, home.z) < 1.9f) {
            float dx = home.x - LakeCentre.x, dz = home.z - LakeCentre.z;
            // The floor of 0.01 avoids dividing by zero. The first home starts near (13.3, 7.9),
            // inside the lake, and is pushed out in steps of 0.5, mostly toward smaller z.
            float l = std::max(std::hypot(dx, dz), 0.01f);
            home = {home.x + dx / l * 0.5f, home.z + dz / l * 0.5f};
        }
        int count = 5 + d % 3;
        std::vector<P2> loop;
        // i moves on only when a point is accepted, so each point keeps its own slice of the
        // circle, 72 degrees apart with 5 points. After 400 tries the loop keeps the points it
        // has.
        for (int i = 0, tries = 0; i < count && tries < 400; ++tries) {
            // The freedom of angle grows from 0.3 to 1.28 radians over 50 tries and then starts
            // again, so a blocked slice is searched more widely.
            float spread = 0.3f + 0.02f * float(tries % 50);
            float b = 2 * Pi * float(i) / float(count) + rng.range(-spread, spread);
            float r = rng.range(2.5f, 5.0f);
            float x = home.x + std::cos(b) * r, z = home.z + std::sin(b) * r * 0.8f;
            if (!open(x, z))
                continue;
            loop.push_back({x, z});
            ++i;
        }
        loops.push_back(loop);
    }
    return loops;
}

} // namespace bv::park
