/*
 * Builds the stage's props, planets and planet scenery as models of one node each. For a prop,
 * single() creates the node, hands its mesh to a shape function through a MeshKit and returns the
 * filled model. Ground spheres take another path, uvSphere(), because they stretch a whole picture
 * over the surface instead of pointing at one palette swatch. Scenery walks a spiral of places on
 * the planet and lets a seeded generator choose what grows at each, so the order in which numbers
 * are drawn is part of the result.
 */
#include "tools/stage_art/StageModels.h"

#include <cmath>
#include <cstdint>

#include "tools/stage_art/MeshKit.h"

namespace brimvale::stageart {
namespace {

constexpr float Pi = 3.14159265358979f;
using bv::Quat;
using bv::Vec3;

bv::NodeData node(const std::string& name, int parent = -1, Vec3 at = {}) {
    bv::NodeData n;
    n.name = name;
    n.parent = parent;
    n.translation = arr(at);
    return n;
}

// `build` writes straight into the node's mesh, because the kit keeps a reference to it. The node
// therefore has to be in the list before the kit is made, and the list must not grow while the kit
// is in use.
NamedModel single(const std::string& path, const std::string& name, void (*build)(MeshKit&)) {
    NamedModel m{path, {}};
    m.model.skinImage = "Palette.png";
    m.model.nodes.push_back(node(name));
    MeshKit kit(m.model.nodes.back().mesh);
    build(kit);
    return m;
}

// a small deterministic generator, so the scenery is the same on every build
struct Rng {
    // The state must not start at zero: the shifts and xors below would keep it there and next()
    // would return 0 for ever.
    uint32_t s;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Gives 0 up to 0.99999 in steps of 0.00001, so 1 is never reached.
        return float(s % 100000) / 100000.0f;
    }
};

void chestBase(MeshKit& k) {
    // The centre is at half the height, so the body stands on y = 0 and ends at 0.4, where the
    // lid's hinge line goes.
    k.box({0, 0.2f, 0}, {0.72f, 0.4f, 0.48f}, Wood);
    k.box({0, 0.39f, 0}, {0.66f, 0.02f, 0.42f}, DarkWood); // the dark inside
    // The bands are 0.02 deeper than the body, so they stand out by 0.01 at front and back.
    for (float x : {-0.26f, 0.26f})
        k.box({x, 0.2f, 0}, {0.07f, 0.42f, 0.5f}, Gold);
    k.box({0, 0.03f, 0}, {0.76f, 0.06f, 0.52f}, DarkWood);
    k.box({0, 0.3f, 0.245f}, {0.12f, 0.14f, 0.03f}, PaleGold); // the lock plate
    // The keyhole reaches z = 0.267, just past the plate's front at 0.26; level with it, the two
    // surfaces would flicker.
    k.box({0, 0.28f, 0.262f}, {0.04f, 0.05f, 0.01f}, DarkMetal);
}

void chestLid(MeshKit& k) {
    // the lid's origin is its hinge, on the chest's back top edge; it reaches toward +Z
    const int steps = 8;
    for (int i = 0; i < steps; ++i) {
        float a0 = Pi * i / steps, a1 = Pi * (i + 1) / steps;
        auto at = [](float a, float x) {
            // A half ellipse from the hinge at z = 0, over the crest at y = 0.16, z = 0.24, down
            // to the front edge at z = 0.48, which matches the depth of the base.
            return Vec3{x, 0.16f * std::sin(a), 0.24f - 0.24f * std::cos(a)};
        };
        Vec3 out{0, std::sin((a0 + a1) / 2), -std::cos((a0 + a1) / 2)};
        k.quad(at(a0, -0.36f), at(a1, -0.36f), at(a1, 0.36f), at(a0, 0.36f), out, Wood);
        // The half-round ends are closed by fans from the middle of the bottom edge; x itself
        // serves as the outward direction.
        for (float x : {-0.36f, 0.36f})
            k.triangle({x, 0, 0.24f}, at(a0, x), at(a1, x), {x, 0, 0}, Wood);
    }
    k.quad({-0.36f, 0, 0}, {0.36f, 0, 0}, {0.36f, 0, 0.48f}, {-0.36f, 0, 0.48f}, {0, -1, 0},
           DarkWood);
    for (float x : {-0.26f, 0.26f}) {
        // The bands are made of eight short plates, placed at the middle of the lid's steps on a
        // slightly larger ellipse so that they lie on top of the wood.
        for (int i = 0; i < steps; ++i) {
            float a = Pi * (i + 0.5f) / steps;
            k.box({x, 0.165f * std::sin(a), 0.24f - 0.245f * std::cos(a)}, {0.075f, 0.03f, 0.1f},
                  Gold, Quat::angleAxis(-a * 180 / Pi + 90, {1, 0, 0}));
        }
    }
    // The centre is just 0.01 above the crest, so almost half of the gem is sunk into the lid.
    k.sphere({0, 0.17f, 0.24f}, {0.05f, 0.05f, 0.05f}, Red, 6, 8); // a gem on top
}

void coinShape(MeshKit& k) {
    Quat standing = Quat::euler(90, 0, 0); // faces +-Z
    // The discs start half their thickness behind z = 0, so both are centred on it once turned.
    // The pale one is 0.02 thicker and shows on both faces.
    k.cylinder({0, 0, -0.03f}, 0.22f, 0.22f, 0.06f, Gold, 24, standing);
    k.cylinder({0, 0, -0.04f}, 0.15f, 0.15f, 0.08f, PaleGold, 24, standing);
    k.star({0, 0, 0}, 0.1f, 0.045f, 5, 0.045f, Orange);
}

void trapShape(MeshKit& k) {
    k.cylinder({0, 0, 0}, 0.45f, 0.42f, 0.06f, DarkMetal, 20);
    k.cylinder({0, 0.06f, 0}, 0.3f, 0.3f, 0.02f, Red, 20);
    const int spikes = 10;
    for (int i = 0; i < spikes; ++i) {
        float a = 2 * Pi * i / spikes;
        // A spike covers radii 0.3 to 0.42, exactly the ring between the red plate and the top
        // rim, and starts 0.01 inside the disc so no gap shows.
        k.cylinder({0.36f * std::cos(a), 0.05f, 0.36f * std::sin(a)}, 0.06f, 0, 0.22f, Metal, 8);
    }
    k.cylinder({0, 0.08f, 0}, 0.09f, 0, 0.16f, Yellow, 8);
}

void ventShape(MeshKit& k) {
    k.cylinder({0, 0, 0}, 0.28f, 0.24f, 0.12f, Rock, 14);
    // The pipe starts inside the rock and ends inside the collar above, 0.02 deep at either end,
    // so the parts join without a seam.
    k.cylinder({0, 0.1f, 0}, 0.12f, 0.12f, 0.3f, Metal, 12);
    k.cylinder({0, 0.38f, 0}, 0.17f, 0.17f, 0.08f, Gas, 12);
    k.cylinder({0, 0.46f, 0}, 0.1f, 0.1f, 0.03f, DarkMetal, 12);
    for (int i = 0; i < 3; ++i) {
        float a = 2 * Pi * i / 3;
        k.box({0.2f * std::cos(a), 0.06f, 0.2f * std::sin(a)}, {0.08f, 0.1f, 0.08f}, Yellow);
    }
}

void sparkleShape(MeshKit& k) {
    k.star({0, 0, 0}, 0.32f, 0.12f, 5, 0.04f, Yellow);
    for (int i = 0; i < 6; ++i) {
        float a = 2 * Pi * i / 6;
        // The balls circle at 0.42, clear of the star's tips at 0.32.
        k.sphere({0.42f * std::cos(a), 0.42f * std::sin(a), 0}, {0.05f, 0.05f, 0.05f},
                 i % 2 ? White : PaleGold, 4, 6);
    }
}

void coinFlashShape(MeshKit& k) {
    k.star({0, 0, 0}, 0.28f, 0.14f, 8, 0.03f, PaleGold);
}

void trapSnapShape(MeshKit& k) {
    k.star({0, 0, 0}, 0.5f, 0.2f, 7, 0.04f, Red);
    // Set 0.05 toward -Z, the smaller star lies in front of the red one from that side and is
    // hidden from the other.
    k.star({0, 0, -0.05f}, 0.32f, 0.16f, 7, 0.04f, Orange);
}

void puffShape(MeshKit& k) {
    k.sphere({0, 0, 0}, {0.22f, 0.2f, 0.22f}, LightGas, 6, 10);
    k.sphere({0.16f, 0.1f, 0.05f}, {0.15f, 0.14f, 0.15f}, Gas, 6, 10);
    k.sphere({-0.14f, 0.12f, -0.04f}, {0.13f, 0.12f, 0.13f}, Mint, 6, 10);
}

void glowShape(MeshKit& k) {
    // a ring of little stars that spins above an open chest
    for (int i = 0; i < 6; ++i) {
        float a = 2 * Pi * i / 6;
        // Odd stars float 0.15 higher than even ones. The ring lies flat, but star() has no
        // rotation, so all six still face along Z.
        Vec3 at{0.5f * std::cos(a), 0.5f + 0.15f * (i % 2), 0.5f * std::sin(a)};
        k.star(at, 0.09f, 0.04f, 5, 0.02f, i % 2 ? Yellow : White);
    }
}

// Appends nothing to an existing shape: the indices count from 0, so the mesh must come in empty.
void uvSphere(bv::MeshData& m, float radius, int rings, int segments) {
    for (int r = 0; r <= rings; ++r) {
        float v = float(r) / rings, lat = Pi * (v - 0.5f);
        // The first and last columns share positions but carry u = 0 and u = 1; with one shared
        // column the last strip would run the whole picture backwards.
        for (int s = 0; s <= segments; ++s) {
            float u = float(s) / segments, lon = 2 * Pi * u;
            Vec3 d{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
            m.positions.push_back(arr(d * radius));
            m.normals.push_back(arr(d));
            // v is 0 at the bottom pole and 1 at the top, even in latitude, which is the layout
            // planetTexture paints for.
            m.uvs.push_back({u, v});
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t a = r * (segments + 1) + s, b = a + 1, c = a + segments + 1, d = c + 1;
            // outward along cross(b - a, c - a): (a, c, b) and (b, c, d) in this frame
            if (r > 0)
                m.indices.insert(m.indices.end(), {a, c, b});
            // In the top row c and d meet at the pole, as a and b do in the bottom row, so one
            // triangle of each pair there has no area and is left out.
            if (r < rings - 1)
                m.indices.insert(m.indices.end(), {b, c, d});
        }
}

// places on the sphere spread evenly (a golden-angle spiral), shuffled a little
Vec3 spiral(int i, int n, Rng& rng) {
    // Equal steps in height cut a sphere into bands of equal area, which is what spreads the
    // places evenly. With n = 140 the first y is about 0.993.
    float y = 1 - 2 * (i + 0.5f) / n;
    float r = std::sqrt(1 - y * y), a = i * 2.39996323f + rng.next() * 0.3f;
    return Vec3{r * std::cos(a), y, r * std::sin(a)}.normalized();
}

// `up` is a rotation, not a direction: it turns offsets written for an upright tree to the slope
// at `at`. The crown reaches down to 0.3 * size and so hides the trunk's top at 0.45.
void tree(MeshKit& k, Vec3 at, Quat up, float size, int leaf) {
    k.cylinder(at, 0.07f * size, 0.05f * size, 0.45f * size, Trunk, 8, up);
    k.sphere(at + up * Vec3{0, 0.6f * size, 0}, Vec3{0.3f, 0.3f, 0.3f} * size, leaf, 6, 10);
    k.sphere(at + up * Vec3{0.12f * size, 0.82f * size, 0}, Vec3{0.2f, 0.2f, 0.2f} * size, leaf, 6,
             10);
}

void flower(MeshKit& k, Vec3 at, Quat up, int petal) {
    k.cylinder(at, 0.015f, 0.015f, 0.18f, DarkGrass, 5, up);
    Vec3 head = at + up * Vec3{0, 0.2f, 0};
    // The petals ring the head in the plane across the stem, close enough for the yellow centre to
    // overlap them.
    for (int p = 0; p < 5; ++p) {
        float a = 2 * Pi * p / 5;
        k.sphere(head + up * Vec3{0.06f * std::cos(a), 0, 0.06f * std::sin(a)},
                 {0.045f, 0.02f, 0.045f}, petal, 4, 6);
    }
    k.sphere(head, {0.035f, 0.03f, 0.035f}, Yellow, 4, 6);
}

void cactus(MeshKit& k, Vec3 at, Quat up, float size) {
    k.cylinder(at, 0.09f * size, 0.08f * size, 0.6f * size, DarkGrass, 10, up);
    k.sphere(at + up * Vec3{0, 0.6f * size, 0}, Vec3{0.08f, 0.08f, 0.08f} * size, DarkGrass, 5, 8);
    // The arm's tilt stands to the right of `up`, so it is applied first, in the plant's own
    // frame; the arm leans outward wherever the cactus stands.
    k.cylinder(at + up * Vec3{0.08f * size, 0.3f * size, 0}, 0.05f * size, 0.05f * size,
               0.2f * size, Grass, 8, up * Quat::angleAxis(-60, {0, 0, 1}));
    k.sphere(at + up * Vec3{0, 0.68f * size, 0}, Vec3{0.04f, 0.04f, 0.04f} * size, Pink, 4, 6);
}

void rock(MeshKit& k, Vec3 at, Quat up, float size, int swatch) {
    // Centred on the ground point, so the lower half is buried.
    k.sphere(at, Vec3{0.22f, 0.14f, 0.18f} * size, swatch, 5, 7);
    k.sphere(at + up * Vec3{0.15f * size, 0, 0.1f * size}, Vec3{0.12f, 0.09f, 0.1f} * size, swatch,
             4, 6);
}

void crystal(MeshKit& k, Vec3 at, Quat up, float size, int swatch) {
    k.cylinder(at, 0.1f * size, 0, 0.55f * size, swatch, 6, up);
    k.cylinder(at + up * Vec3{0.12f * size, 0, 0}, 0.07f * size, 0, 0.35f * size, White, 6,
               up * Quat::angleAxis(-20, {0, 0, 1}));
}

void mushroom(MeshKit& k, Vec3 at, Quat up, float size) {
    k.cylinder(at, 0.05f * size, 0.05f * size, 0.2f * size, Cream, 8, up);
    // The cap starts 0.02 * size below the stem's top, which closes the joint.
    k.cylinder(at + up * Vec3{0, 0.18f * size, 0}, 0.18f * size, 0, 0.14f * size, Red, 12, up);
    k.sphere(at + up * Vec3{0.06f * size, 0.25f * size, 0.04f * size},
             Vec3{0.03f, 0.02f, 0.03f} * size, White, 3, 5);
}

} // namespace

std::vector<NamedModel> propModels() {
    std::vector<NamedModel> out;
    out.push_back(single("Stage/ChestBase", "ChestBase", chestBase));
    out.push_back(single("Stage/ChestLid", "ChestLid", chestLid));
    out.push_back(single("Stage/Coin", "Coin", coinShape));
    out.push_back(single("Stage/Trap", "Trap", trapShape));
    out.push_back(single("Stage/GasVent", "GasVent", ventShape));
    out.push_back(single("Stage/Sparkle", "Sparkle", sparkleShape));
    out.push_back(single("Stage/CoinFlash", "CoinFlash", coinFlashShape));
    out.push_back(single("Stage/TrapSnap", "TrapSnap", trapSnapShape));
    out.push_back(single("Stage/GasPuff", "GasPuff", puffShape));
    out.push_back(single("Stage/ChestGlow", "ChestGlow", glowShape));
    return out;
}

NamedModel planetGround(int page) {
    NamedModel m{"Stage/Planet_" + std::to_string(page), {}};
    // This name must match the Stage/Planet_ picture that writeStageSprites paints for the same
    // page.
    m.model.skinImage = "Planet_" + std::to_string(page) + ".png";
    m.model.nodes.push_back(node("Ground"));
    uvSphere(m.model.nodes.back().mesh, PlanetRadius, 48, 96);
    return m;
}

NamedModel planetScenery(int page) {
    NamedModel m{"Stage/Scenery_" + std::to_string(page), {}};
    m.model.skinImage = "Palette.png";
    m.model.nodes.push_back(node("Scenery"));
    MeshKit k(m.model.nodes.back().mesh);
    // The page is part of the seed, so the planets differ from each other but not from run to run.
    Rng rng{uint32_t(0x51A7E + page * 7919)};
    const int n = 140;
    for (int i = 0; i < n; ++i) {
        // This draws a number even for places that are then skipped. Of the 140 places the first
        // five lie above 0.93, which leaves 135.
        Vec3 d = spiral(i, n, rng);
        // the top stays clear: the stages start there
        if (d.y > 0.93f)
            continue;
        Quat up = Quat::fromToRotation({0, 1, 0}, d);
        // Sunk by 0.02 so that flat bottoms show no gap where the ground curves away.
        Vec3 at = d * (PlanetRadius - 0.02f);
        // Both draws happen before the page is looked at, so changing what grows at one place
        // leaves the rest of the planet as it was. Sizes run from 0.8 to just under 1.4.
        float pick = rng.next(), size = 0.8f + 0.6f * rng.next();
        static const int petals[] = {Pink, White, Purple, Coral, Yellow, Lilac};
        int petal = petals[i % 6];
        // The limits are running totals: below 0.3 a tree, up to 0.8 a flower, else a mushroom, or
        // about 30, 50 and 20 percent.
        if (page == 1) {
            if (pick < 0.3f)
                tree(k, at, up, size, i % 3 ? Leaf : DarkGrass);
            else if (pick < 0.8f)
                flower(k, at, up, petal);
            else
                mushroom(k, at, up, size);
        } else if (page == 2) {
            if (pick < 0.35f)
                cactus(k, at, up, size);
            else if (pick < 0.75f)
                rock(k, at, up, size, i % 2 ? Rock : Sand);
            else
                flower(k, at, up, Orange);
        } else {
            if (pick < 0.45f)
                crystal(k, at, up, size, i % 3 == 0 ? SkyBlue : i % 3 == 1 ? Lilac : Pink);
            else if (pick < 0.7f)
                rock(k, at, up, size, Snow);
            else
                tree(k, at, up, size * 0.9f, i % 2 ? Mint : Lilac);
        }
    }
    return m;
}

} // namespace brimvale::stageart
