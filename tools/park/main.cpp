// The park generator the content build runs: the world's ground, water, hills, props, food,
// markers, their pictures and materials, the baked navigation mesh and the layout the scene
// generator places the dinosaurs by.
//   brimvale_park --out DIR        (DIR is the asset folder's Resources/World)
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/model/GlbFile.h"
#include "engine/nav/NavMesh.h"
#include "tools/park/ParkLayout.h"
#include "tools/park/ParkMeshes.h"
#include "tools/park/ParkTextures.h"

namespace fs = std::filesystem;
using namespace bv::park;

namespace {

constexpr float Pi = 3.14159265f;
// Must divide the park's width and depth evenly, since groundMesh cuts the counts to whole
// numbers: 72 / 0.5 = 144 and 64 / 0.5 = 128. Otherwise the grid would stop short of the edge.
constexpr float GroundStep = 0.5f;

// Wraps a mesh as the one node of a model, the form saveGlb takes.
bv::ModelData single(const std::string& name, bv::MeshData mesh) {
    bv::ModelData m;
    bv::NodeData n;
    n.name = name;
    n.mesh = std::move(mesh);
    m.nodes.push_back(std::move(n));
    return m;
}

// Takes the slope from heights a quarter unit to either side, so the shading follows the ground's
// formula and not the grid's triangles. The y part is 2 * e = 0.5, so the length is never zero.
V3 groundNormal(float x, float z) {
    float e = 0.25f;
    float dx = groundHeight(x + e, z) - groundHeight(x - e, z);
    float dz = groundHeight(x, z + e) - groundHeight(x, z - e);
    V3 n{-dx, 2 * e, -dz};
    float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return {n[0] / l, n[1] / l, n[2] / l};
}

// The ground grid over the park. With `walkable`, only the triangles a dinosaur may stand on.
bv::MeshData groundMesh(bool walkable) {
    // Both kinds of mesh hold the same 145 x 129 vertices; `walkable` just leaves out quads, so
    // the walkable mesh also carries vertices that no triangle uses.
    bv::MeshData m;
    int nx = int((ParkMaxX - ParkMinX) / GroundStep), nz = int((ParkMaxZ - ParkMinZ) / GroundStep);
    for (int j = 0; j <= nz; ++j)
        for (int i = 0; i <= nx; ++i) {
            float x = ParkMinX + float(i) * GroundStep, z = ParkMinZ + float(j) * GroundStep;
            m.positions.push_back({x, groundHeight(x, z), z});
            m.normals.push_back(groundNormal(x, z));
            m.uvs.push_back(
                {(x - ParkMinX) / (ParkMaxX - ParkMinX), (z - ParkMinZ) / (ParkMaxZ - ParkMinZ)});
        }
    // Uses the same lakeRadius and blockRadius as waypointLoops but with tighter margins, so
    // ground that is open there is open here too. Keep these limits below the ones in
    // waypointLoops.
    auto blocked = [](float x, float z) {
        if (x < WalkMinX || x > WalkMaxX || z < WalkMinZ || z > WalkMaxZ)
            return true;
        if (lakeRadius(x, z) < 1.1f)
            return true;
        for (const Prop& p : props())
            if (float r = blockRadius(p); r > 0 && std::hypot(x - p.at.x, z - p.at.z) < r)
                return true;
        return false;
    };
    // A row holds nx + 1 vertices, one more than its quads, so the stride is 145 and not 144.
    auto at = [&](int i, int j) { return uint32_t(j * (nx + 1) + i); };
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i) {
            // A quad is kept or dropped whole, judged by its middle point.
            float cx = ParkMinX + (float(i) + 0.5f) * GroundStep,
                  cz = ParkMinZ + (float(j) + 0.5f) * GroundStep;
            if (walkable && blocked(cx, cz))
                continue;
            // This order of corners, along z first and then along x, makes the faces look up.
            m.indices.insert(m.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            m.indices.insert(m.indices.end(), {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
        }
    return m;
}

// Land from the park's edge out to the horizon, rising into hills and far mountains.
bv::MeshData hillsMesh() {
    bv::MeshData m;
    const int around = 160;
    // Distances outward from the starting rectangle. They widen with distance, so the far hills
    // cost few triangles.
    const float rings[] = {0, 3, 8, 16, 28, 45, 70, 100, 140, 190};
    const int nr = int(std::size(rings));
    float cx = (ParkMinX + ParkMaxX) / 2, cz = (ParkMinZ + ParkMaxZ) / 2;
    // The starting rectangle lies 0.6 inside the park's edge, so the hills overlap the drawn
    // ground and no gap shows between the two meshes.
    float hx = (ParkMaxX - ParkMinX) / 2 - 0.6f, hz = (ParkMaxZ - ParkMinZ) / 2 - 0.6f;
    for (int r = 0; r < nr; ++r)
        for (int a = 0; a <= around; ++a) {
            float ang = 2 * Pi * float(a) / float(around);
            float dx = std::cos(ang), dz = std::sin(ang);
            // How far a ray from the middle travels before it leaves the rectangle: the nearer of
            // its x and z crossings. The floor of 1e-4 avoids dividing by zero when the ray runs
            // along an axis.
            float t =
                std::min(hx / std::max(std::fabs(dx), 1e-4f), hz / std::max(std::fabs(dz), 1e-4f));
            float x = cx + dx * (t + rings[r]), z = cz + dz * (t + rings[r]);
            float h;
            if (r == 0) {
                // Follows the park's own ground but 0.08 lower, so the overlapping strip stays
                // hidden under it and does not flicker against it.
                h = groundHeight(x, z) - 0.08f;
            } else {
                float far = rings[r];
                // The angle is multiplied by whole numbers here and in the last term of h, so the
                // heights agree where the ring closes. The three weights add up to 1, which keeps
                // wave between -1 and 1.
                float wave = std::sin(ang * 7 + 0.5f) * 0.5f + std::sin(ang * 13 + 2.1f) * 0.3f +
                             std::sin(ang * 23) * 0.2f;
                // Starts from the 1.6 that groundHeight has added at the park's edge. Mountains
                // begin past 30: at 190 with wave = 0 the height above BaseHeight is 1.6 + 11.4 +
                // 35.2 = 48.2, give or take the last 0.6.
                h = BaseHeight + 1.6f + far * 0.06f +
                    (far > 30 ? (far - 30) * 0.22f * (1 + 0.6f * wave) : 0) +
                    std::sin(far * 0.4f + ang * 5) * 0.6f;
            }
            m.positions.push_back({x, h, z});
            // A stand-by value that the pass at the end replaces wherever faces meet at the point.
            m.normals.push_back({0, 1, 0});
            // v picks the colour by height in hillsTexture. The clamp keeps it off the picture's
            // edges, so ground more than about 39 units up takes the top colour and does not wrap
            // round to the bottom one.
            m.uvs.push_back({0.5f, std::clamp((h - BaseHeight) / 40, 0.02f, 0.98f)});
        }
    auto at = [&](int r, int a) { return uint32_t(r * (around + 1) + a); };
    for (int r = 0; r + 1 < nr; ++r)
        for (int a = 0; a < around; ++a) {
            // going round counter-clockwise from above, outward: keep the faces up
            m.indices.insert(m.indices.end(), {at(r, a), at(r, a + 1), at(r + 1, a)});
            m.indices.insert(m.indices.end(), {at(r + 1, a), at(r, a + 1), at(r + 1, a + 1)});
        }
    // normals from the faces around each point
    std::vector<V3> acc(m.positions.size(), V3{0, 0, 0});
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        auto& a = m.positions[m.indices[i]];
        auto& b = m.positions[m.indices[i + 1]];
        auto& c = m.positions[m.indices[i + 2]];
        V3 u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product is left at its full length, twice the face's area, so larger faces
        // weigh more in the sum for a shared point.
        V3 n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        if (n[1] < 0) { // keep every face up
            // The indices and the normal are turned together; turning one alone would light the
            // face from the wrong side.
            std::swap(m.indices[i + 1], m.indices[i + 2]);
            n = {-n[0], -n[1], -n[2]};
        }
        for (int k = 0; k < 3; ++k)
            for (int e = 0; e < 3; ++e)
                acc[m.indices[i + size_t(k)]][size_t(e)] += n[size_t(e)];
    }
    for (size_t i = 0; i < acc.size(); ++i) {
        float l = std::sqrt(acc[i][0] * acc[i][0] + acc[i][1] * acc[i][1] + acc[i][2] * acc[i][2]);
        // A point with no summed normal keeps the upward one it was given, and no division by zero
        // occurs.
        if (l > 0)
            m.normals[i] = {acc[i][0] / l, acc[i][1] / l, acc[i][2] / l};
    }
    return m;
}

bv::MeshData waterMesh() {
    bv::MeshData m;
    const int around = 64;
    m.positions.push_back({LakeCentre.x, WaterLevel, LakeCentre.z});
    m.normals.push_back({0, 1, 0});
    // Texture coordinates come from world x and z, so one tile of the water picture covers 4 units
    // and the texture has to repeat.
    m.uvs.push_back({LakeCentre.x / 4, LakeCentre.z / 4});
    for (int a = 0; a < around; ++a) {
        float ang = 2 * Pi * float(a) / float(around);
        // The rim goes a quarter beyond the plain ellipse, which is more than the shore's wobble
        // of at most 1.13, so the water reaches past the wavy shoreline all round.
        float x = LakeCentre.x + std::cos(ang) * LakeRadiusX * 1.25f;
        float z = LakeCentre.z + std::sin(ang) * LakeRadiusZ * 1.25f;
        m.positions.push_back({x, WaterLevel, z});
        m.normals.push_back({0, 1, 0});
        m.uvs.push_back({x / 4, z / 4});
    }
    for (int a = 0; a < around; ++a)
        m.indices.insert(m.indices.end(), {0u, uint32_t(1 + (a + 1) % around), uint32_t(1 + a)});
    return m;
}

// Shapes are written at their final place in the world, so the models for trees and plants need no
// placing of their own. Sizes below are shares of k, which lets one recipe serve small and large
// props.
void propShape(ShapeMesh& s, const Prop& p) {
    // Sunk by 0.03 so that no gap shows under a prop on sloping ground.
    float x = p.at.x, z = p.at.z, y = groundHeight(x, z) - 0.03f, k = p.size;
    // Taken from the place and variant, so a prop keeps its lumps from run to run while its
    // neighbours differ. fabs comes first because turning a negative float into an unsigned number
    // is undefined.
    uint32_t seed = uint32_t(std::fabs(x * 131 + z * 71)) + uint32_t(p.variant);
    switch (p.kind) {
    case Prop::Tree: {
        s.cylinder({x, y, z}, 0.07f * k, 0.75f * k, 6, Trunk);
        // Tree variants run from 0 to 2, one for each leaf colour; a greater value would also take
        // the dark one.
        int leaf = p.variant == 0 ? Leaf : p.variant == 1 ? LeafLight : LeafDark;
        s.blob({x, y + 0.95f * k, z}, {0.45f * k, 0.4f * k, 0.45f * k}, leaf, seed, 0.25f);
        // The side crowns use the next two seeds, so the three blobs do not share one pattern of
        // lumps.
        s.blob({x + 0.22f * k, y + 0.78f * k, z + 0.1f * k}, {0.3f * k, 0.27f * k, 0.3f * k}, leaf,
               seed + 1, 0.3f);
        s.blob({x - 0.2f * k, y + 0.8f * k, z - 0.12f * k}, {0.28f * k, 0.26f * k, 0.28f * k}, leaf,
               seed + 2, 0.3f);
        break;
    }
    case Prop::Pine: {
        s.cylinder({x, y, z}, 0.06f * k, 0.4f * k, 6, Trunk);
        int a = p.variant == 2 ? PineDark : PineGreen;
        // The tiers overlap so that no trunk shows between them: in shares of k they span 0.3 to
        // 0.95, 0.62 to 1.17 and 0.9 to 1.35.
        s.cone({x, y + 0.3f * k, z}, 0.42f * k, 0.65f * k, 8, a, p.turn);
        s.cone({x, y + 0.62f * k, z}, 0.33f * k, 0.55f * k, 8, a, p.turn + 0.3f);
        s.cone({x, y + 0.9f * k, z}, 0.22f * k, 0.45f * k, 8, a, p.turn + 0.6f);
        break;
    }
    case Prop::Bush:
        s.blob({x, y + 0.25f * k, z}, {0.6f * k, 0.45f * k, 0.6f * k},
               p.variant % 2 ? LeafLight : Leaf, seed, 0.3f);
        break;
    case Prop::Rock:
        s.blob({x, y + 0.12f * k, z}, {0.7f * k, 0.42f * k, 0.55f * k},
               p.variant % 2 ? Stone : StoneLight, seed, 0.45f);
        break;
    case Prop::Fern: {
        int blades = 7;
        for (int b = 0; b < blades; ++b) {
            float a = (p.turn * Pi / 180) + 2 * Pi * float(b) / float(blades);
            float dx = std::cos(a), dz = std::sin(a);
            // Blades repeat three lengths, 0.9, 1.1 and 1.3 times k, which keeps the fern from
            // looking like a regular star.
            float len = k * (0.9f + 0.2f * float(b % 3));
            V3 root{x, y + 0.02f, z};
            // The middle is the highest point, 0.55 of the length against 0.25 at the tip, so each
            // blade arches over and droops.
            V3 mid{x + dx * len * 0.5f, y + len * 0.55f, z + dz * len * 0.5f};
            V3 tip{x + dx * len, y + len * 0.25f, z + dz * len};
            // A level offset at right angles to the blade. It gives the blade its width at the
            // middle, and the two triangles narrow from there to the root and the tip.
            V3 side{-dz * len * 0.12f, 0, dx * len * 0.12f};
            // Plain Fern is the palette cell; the kind of prop is Prop::Fern.
            int c = b % 2 ? Fern : FernLight;
            s.twoSided(root, {mid[0] + side[0], mid[1], mid[2] + side[2]},
                       {mid[0] - side[0], mid[1], mid[2] - side[2]}, c);
            s.twoSided({mid[0] + side[0], mid[1], mid[2] + side[2]}, tip,
                       {mid[0] - side[0], mid[1], mid[2] - side[2]}, c);
        }
        break;
    }
    case Prop::Flower:
        s.cylinder({x, y, z}, 0.012f, k * 0.9f, 4, Fern);
        // Relies on the four petal colours standing next to each other in Swatch. The flower head
        // reaches down to 0.8 * k and the stem up to 0.9 * k, so the two join.
        s.blob({x, y + k, z}, {k * 0.45f, k * 0.2f, k * 0.45f}, Petal1 + p.variant % 4, seed, 0.2f);
        break;
    }
}

bv::MeshData fenceMesh() {
    bv::MeshData m;
    ShapeMesh s(m);
    auto side = [&](P2 a, P2 b) {
        float len = std::hypot(b.x - a.x, b.z - a.z);
        // The number of gaps between posts, rounded down, so the real spacing is 1.6 or a little
        // more: a side of 54.8 gives 34 gaps of about 1.61. A side shorter than 1.6 would give 0,
        // which is divided by below.
        int posts = int(len / 1.6f);
        float turn = std::atan2(b.z - a.z, b.x - a.x) * 180 / Pi;
        for (int i = 0; i <= posts; ++i) {
            float t = float(i) / float(posts);
            float x = a.x + (b.x - a.x) * t, z = a.z + (b.z - a.z) * t;
            if (pathDistance(x, z) < PathHalfWidth + 0.6f)
                continue; // the paths lead out through gaps
            float y = groundHeight(x, z);
            // The post is centred at 0.28 with half height 0.3, so its foot goes 0.02 into the
            // ground.
            s.box({x, y + 0.28f, z}, {0.06f, 0.3f, 0.06f}, turn, WoodDark);
            // Rails run from a post to the next one, so the last post has none.
            if (i == posts)
                continue;
            float nx = a.x + (b.x - a.x) * (t + 1.0f / float(posts)),
                  nz = a.z + (b.z - a.z) * (t + 1.0f / float(posts));
            // The next post is tested by the same rule that will place it, so no rail ends in the
            // air beside a path.
            if (pathDistance(nx, nz) < PathHalfWidth + 0.6f)
                continue;
            float mx = (x + nx) / 2, mz = (z + nz) / 2, my = (y + groundHeight(nx, nz)) / 2;
            // Half the distance between posts, so each rail reaches from the middle of one post to
            // the middle of the next.
            float half = len / float(posts) / 2;
            s.box({mx, my + 0.4f, mz}, {half, 0.035f, 0.025f}, -turn, Wood);
            s.box({mx, my + 0.2f, mz}, {half, 0.035f, 0.025f}, -turn, Wood);
        }
    };
    float x0 = WalkMinX - 0.4f, x1 = WalkMaxX + 0.4f, z0 = WalkMinZ - 0.4f, z1 = WalkMaxZ + 0.4f;
    side({x0, z0}, {x1, z0});
    side({x1, z0}, {x1, z1});
    side({x1, z1}, {x0, z1});
    side({x0, z1}, {x0, z0});
    return m;
}

// Modelled round its own origin with the ground at y = 0, unlike the props; its place in the park
// is written to the layout as grassFood. The blobs overlap in layers, hay below and leaves on top,
// so the open spaces between them stay hidden.
bv::MeshData grassFoodMesh() {
    bv::MeshData m;
    ShapeMesh s(m);
    s.blob({0, 0.12f, 0}, {0.42f, 0.18f, 0.36f}, Hay, 3, 0.3f);
    s.blob({0.05f, 0.25f, 0.02f}, {0.3f, 0.14f, 0.26f}, HayLight, 4, 0.3f);
    for (int i = 0; i < 6; ++i) {
        float a = 2 * Pi * float(i) / 6;
        s.blob({std::cos(a) * 0.22f, 0.3f, std::sin(a) * 0.18f}, {0.12f, 0.1f, 0.12f},
               i % 2 ? LeafLight : Leaf, uint32_t(10 + i), 0.3f);
    }
    s.blob({0.3f, 0.06f, -0.25f}, {0.09f, 0.07f, 0.09f}, Petal1, 20, 0.2f);
    return m;
}

// Also modelled round its own origin, for the layout's meatFood. The bone's shaft runs from x =
// 0.12, inside the meat, to 0.36, where the two knobs cover its end.
bv::MeshData meatFoodMesh() {
    bv::MeshData m;
    ShapeMesh s(m);
    s.cylinder({0, 0, 0}, 0.4f, 0.05f, 12, WoodDark); // a wooden board under the meat
    s.blob({-0.06f, 0.17f, 0}, {0.26f, 0.13f, 0.17f}, Meat, 5, 0.2f);
    s.blob({-0.1f, 0.22f, 0.02f}, {0.16f, 0.07f, 0.1f}, MeatDark, 6, 0.2f);
    s.box({0.24f, 0.15f, 0}, {0.12f, 0.03f, 0.03f}, 0, Bone);
    s.blob({0.37f, 0.16f, 0.04f}, {0.05f, 0.05f, 0.05f}, Bone, 7, 0.1f);
    s.blob({0.37f, 0.14f, -0.04f}, {0.05f, 0.05f, 0.05f}, Bone, 8, 0.1f);
    return m;
}

// The destination marker: a ring of chevrons that scroll round it and a pointer above.
bv::MeshData arrowMesh() {
    bv::MeshData m;
    const int around = 32;
    // The 33rd pair lies on the first but has u = 4 instead of 0. Joining back to the first pair
    // would squeeze the whole picture, run backwards, into the last segment.
    for (int a = 0; a <= around; ++a) {
        float ang = 2 * Pi * float(a) / float(around);
        float c = std::cos(ang), sn = std::sin(ang);
        // Inner point first, then outer, so pair a has indices 2 * a and 2 * a + 1; the index code
        // below relies on it.
        for (float r : {0.16f, 0.26f}) {
            m.positions.push_back({c * r, 0.03f, sn * r});
            m.normals.push_back({0, 1, 0});
            // u runs to 4 and the picture holds four chevrons, so sixteen go round the ring. v
            // crosses the band from its inner to its outer edge.
            m.uvs.push_back({float(a) / float(around) * 4, r < 0.2f ? 0.0f : 1.0f});
        }
    }
    for (int a = 0; a < around; ++a) {
        uint32_t i0 = uint32_t(2 * a), o0 = i0 + 1, i1 = i0 + 2, o1 = i0 + 3;
        // Each quad is listed twice with opposite winding, so the ring shows from above and below.
        m.indices.insert(m.indices.end(), {i0, o0, o1, i0, o1, i1, i0, o1, o0, i0, i1, o1});
    }
    // an upside-down cone pointing at the spot
    size_t first = m.positions.size();
    ShapeMesh s(m);
    // The negative height puts the tip at y = 0.45, below the base at 0.75. Swatch 0 has no effect
    // here, because the palette coordinates are replaced straight after.
    s.cone({0, 0.75f, 0}, 0.1f, -0.3f, 8, 0);
    s.cylinder({0, 0.75f, 0}, 0.04f, 0.2f, 6, 0);
    // This mesh uses the arrow picture and not the palette, so the pointer needs a point in that
    // picture: a quarter of 0.3 is the middle of the first chevron on the centre line.
    for (size_t i = first; i < m.uvs.size(); ++i)
        m.uvs[i] = {0.3f / 4, 0.5f}; // the orange of a chevron
    return m;
}

// Lies 0.04 above its origin, so that it does not flicker against the ground under it.
bv::MeshData ringMesh(int swatch) {
    bv::MeshData m;
    ShapeMesh s(m);
    s.ring({0, 0.04f, 0}, 0.42f, 0.52f, 40, swatch);
    return m;
}

bv::MeshData sparkleMesh() {
    bv::MeshData m;
    ShapeMesh s(m);
    // Wider and slightly higher than ringMesh's ring (0.55 against its outer 0.52), so both can
    // show at one spot without touching.
    s.ring({0, 0.05f, 0}, 0.55f, 0.62f, 40, Pink);
    for (int i = 0; i < 8; ++i) {
        float a = 2 * Pi * float(i) / 8;
        // The heights repeat 0.2, 0.45 and 0.7, which spreads the sparkles upward instead of in
        // one level circle.
        float h = 0.2f + 0.25f * float(i % 3);
        s.blob({std::cos(a) * 0.58f, h, std::sin(a) * 0.58f}, {0.05f, 0.05f, 0.05f},
               i % 2 ? Gold : White, uint32_t(30 + i), 0.1f);
    }
    return m;
}

// `name` serves as both the file's stem and the node's name. A failure is logged with saveGlb's
// reason and returned, so the caller can go on with the other files.
bool writeModel(const fs::path& dir, const std::string& name, bv::MeshData mesh) {
    std::string error;
    if (!bv::saveGlb((dir / (name + ".glb")).string(), single(name, std::move(mesh)), error)) {
        bv::Log::info("park: " + name + ": " + error);
        return false;
    }
    return true;
}

// A file that could not be opened leaves the stream in a failed state, the writes do nothing and
// the result is false.
bool writeJson(const fs::path& file, const nlohmann::json& j) {
    std::ofstream out(file);
    out << j.dump(1) << "\n";
    return bool(out);
}

// The texture is named relative to Resources and without an extension, so it must match the stem
// of a picture main saves. Keys in `extra` replace the ones set here, and it must be a JSON
// object, because update throws on other kinds.
bool writeMaterial(const fs::path& dir, const std::string& name, const std::string& shader,
                   const std::string& texture, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json j = {{"shader", shader}, {"mainTexture", "World/" + texture}};
    j.update(extra);
    return writeJson(dir / (name + ".mat.json"), j);
}

} // namespace

// The tool's steps in the order their outputs depend on each other, one line of work each.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() != 2 || args[0] != "--out") {
        bv::Log::info("usage: brimvale_park --out DIR");
        // 2 marks a wrong command line, 1 a failed step and 0 success, so the content build can
        // tell them apart.
        return 2;
    }
    fs::path out = args[1];
    std::error_code ec;
    // A folder that already exists is no error; the error_code form reports trouble through ec
    // instead of throwing.
    fs::create_directories(out, ec);
    if (ec) {
        bv::Log::info("park: cannot create " + out.string() + ": " + ec.message());
        return 1;
    }
    // &= runs its right side whatever ok already holds, so one failed file does not stop the
    // others and the exit code still reports it.
    bool ok = true;
    ok &= bv::savePngFile((out / "GroundTex.png").string(), groundTexture(2048));
    ok &= bv::savePngFile((out / "PaletteTex.png").string(), paletteTexture());
    ok &= bv::savePngFile((out / "WaterTex.png").string(), waterTexture(256));
    ok &= bv::savePngFile((out / "HillsTex.png").string(), hillsTexture());
    ok &= bv::savePngFile((out / "SkyTex.png").string(), skyTexture(1024, 512));
    ok &= bv::savePngFile((out / "ArrowTex.png").string(), arrowTexture());

    ok &= writeModel(out, "Ground", groundMesh(false));
    ok &= writeModel(out, "Hills", hillsMesh());
    ok &= writeModel(out, "Water", waterMesh());
    ok &= writeModel(out, "Fence", fenceMesh());
    bv::MeshData trees, small;
    // Both hold references to the meshes declared above. The meshes are moved away after the loop,
    // so nothing may be drawn through these two later on.
    ShapeMesh treeShapes(trees), smallShapes(small);
    for (const Prop& p : props())
        propShape(p.kind == Prop::Tree || p.kind == Prop::Pine ? treeShapes : smallShapes, p);
    ok &= writeModel(out, "Trees", std::move(trees));
    ok &= writeModel(out, "Plants", std::move(small));
    ok &= writeModel(out, "FoodGrass", grassFoodMesh());
    ok &= writeModel(out, "FoodMeat", meatFoodMesh());
    ok &= writeModel(out, "Arrow", arrowMesh());
    ok &= writeModel(out, "Ring", ringMesh(Gold));
    ok &= writeModel(out, "Sparkle", sparkleMesh());

    // The last argument of each call names a picture saved above. Props and Marker share the
    // palette but differ in shader, one lit and the other not.
    ok &= writeMaterial(out, "Ground", "Standard", "GroundTex");
    ok &= writeMaterial(out, "Props", "Standard", "PaletteTex");
    ok &= writeMaterial(out, "Hills", "Standard", "HillsTex");
    ok &= writeMaterial(out, "Water", "Unlit/Texture", "WaterTex");
    ok &= writeMaterial(out, "Sky", "Skybox", "SkyTex");
    ok &= writeMaterial(out, "Arrow", "Unlit/Texture", "ArrowTex");
    ok &= writeMaterial(out, "Marker", "Unlit/Texture", "PaletteTex");

    // the walkable ground, baked once here; the scene loads the file
    bv::MeshData walk = groundMesh(true);
    std::vector<bv::Vec3> vertices;
    for (auto& p : walk.positions)
        vertices.push_back({p[0], p[1], p[2]});
    bv::NavMeshBuildSettings settings;
    // Distances are in world units. agentMaxClimb is six steps of cellHeight, so changing either
    // one alters how finely a climb is measured.
    settings.agentRadius = 0.15f;
    settings.agentHeight = 0.6f;
    settings.agentMaxClimb = 0.12f;
    settings.cellSize = 0.1f;
    settings.cellHeight = 0.02f;
    settings.minRegionSize = 2;
    auto nav = bv::NavMesh::build(vertices, walk.indices, settings);
    // nav is tested before it is used. If baking fails the run goes on, so the layout is still
    // written, but the exit code becomes 1.
    if (!nav || !nav->save((out / "Park.navmesh").string())) {
        bv::Log::info("park: the navigation mesh could not be baked");
        ok = false;
    }

    nlohmann::json layout;
    // Three numbers in braces become a JSON array [x, y, z], with the height taken from the
    // ground's formula.
    auto point = [](P2 p) { return nlohmann::json{p.x, groundHeight(p.x, p.z), p.z}; };
    layout["grassFood"] = point(GrassFood);
    layout["grassSpot"] = point(GrassSpot);
    layout["meatFood"] = point(MeatFood);
    layout["meatSpot"] = point(MeatSpot);
    layout["waypoints"] = nlohmann::json::array();
    // Loops are added in the order waypointLoops returns them, so the loop at index d belongs to
    // species number d.
    for (const auto& loop : waypointLoops()) {
        nlohmann::json l = nlohmann::json::array();
        for (P2 p : loop) {
            bv::Vec3 on{p.x, groundHeight(p.x, p.z), p.z};
            // `on` is both the point asked for and the place for the answer, searched for within
            // 0.5. A miss is logged but does not fail the run, and the point is still written, so
            // the loop keeps its length. Without a navigation mesh the ground's own height is
            // used.
            if (nav && !nav->samplePosition(on, 0.5f, on))
                bv::Log::info("park: a waypoint lies off the walkable ground");
            l.push_back({on.x, on.y, on.z});
        }
        layout["waypoints"].push_back(l);
    }
    ok &= writeJson(out / "Layout.json", layout);
    return ok ? 0 : 1;
}
