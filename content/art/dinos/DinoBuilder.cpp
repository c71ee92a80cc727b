/*
 * Assembles each dinosaur from a handful of measurements as named parts, each with a pivot, shapes
 * and small details. The builder's calls append parts that refer to their parent by name; necks,
 * limbs and the first tail segment hang from "Body", and nothing here checks that it exists.
 * scalePart changes a part already added, and take moves the finished species out, which ends the
 * builder's use. The species are gathered once into a table whose positions must equal their
 * indices, and lookups and file names go through it.
 */
#include "content/art/dinos/DinoBuilder.h"

#include <cassert>
#include <cmath>
#include <cstdio>

namespace bv::art {

namespace {
// Storage for this many is reserved up front, so adding a part never moves the earlier ones. Going
// past the limit would reallocate and leave the references already handed out dangling.
constexpr size_t MaxParts = 64; // parts are handed out by reference while the table is written
}

SpeciesBuilder::SpeciesBuilder(int index, std::string name, bool meatEater, float modelHeight) {
    species_.index = index;
    species_.name = std::move(name);
    species_.meatEater = meatEater;
    species_.modelHeight = modelHeight;
    species_.parts.reserve(MaxParts);
}

// The limit is checked by an assert only, so a build without asserts doesn't stop at a part too
// many.
Part& SpeciesBuilder::part(const std::string& name, const std::string& parent, P2 pivot) {
    assert(species_.parts.size() < MaxParts);
    Part p;
    p.name = name;
    p.parent = parent;
    p.pivot = pivot;
    species_.parts.push_back(std::move(p));
    return species_.parts.back();
}

// Unlike parts, shapes have no reserved storage. The returned reference may dangle once another
// shape is added to the same part, so set its fields before that.
Shape& SpeciesBuilder::tube(Part& part, std::vector<Knot> knots, Layer layer, float capStart,
                            float capEnd) {
    Shape s;
    s.tube.knots = std::move(knots);
    s.tube.capStart = capStart;
    s.tube.capEnd = capEnd;
    s.layer = layer;
    part.shapes.push_back(std::move(s));
    return part.shapes.back();
}

Shape& SpeciesBuilder::plate(Part& part, std::vector<P2> outline, P2 center, Layer layer,
                             float halfThickness, bool smooth) {
    Shape s;
    s.outline = smooth ? smoothClosed(outline, 6) : std::move(outline);
    s.center = center;
    s.plateDepth = halfThickness;
    s.layer = layer;
    part.shapes.push_back(std::move(s));
    return part.shapes.back();
}

Part& SpeciesBuilder::body(std::vector<Knot> knots, Pattern pattern, float belly) {
    // The body turns about the average of its knots, taken before they are moved into the shape.
    // There must be at least one knot, or the division has no valid result.
    P2 mid{0, 0};
    for (const auto& k : knots)
        mid = mid + P2{k.x, k.y};
    mid = mid * (1.0f / float(knots.size()));
    Part& p = part("Body", "", mid);
    Shape& s = tube(p, std::move(knots), Layer::Main, 0.9f, 0.9f);
    s.pattern = pattern;
    s.belly = belly;
    return p;
}

Part& SpeciesBuilder::neck(std::vector<Knot> knots, Pattern pattern) {
    // The first knot is also the pivot, so the knots must run from the body toward the head.
    Part& p = part("Neck", "Body", {knots.front().x, knots.front().y});
    Shape& s = tube(p, std::move(knots), Layer::Main, 0.0f, 0.6f);
    s.pattern = pattern;
    return p;
}

Part& SpeciesBuilder::head(const std::string& parent, std::vector<Knot> knots, P2 eye,
                           float eyeSize, P2 nostril, std::vector<P2> mouth) {
    Part& p = part("Head", parent, {knots.front().x, knots.front().y});
    tube(p, std::move(knots), Layer::Main, 0.9f, 0.9f);
    addDetail(p, DetailKind::Eye, {eye}, eyeSize);
    addDetail(p, DetailKind::Nostril, {nostril}, eyeSize * 0.3f);
    if (!mouth.empty())
        addDetail(p, DetailKind::Mouth, std::move(mouth), 6);
    return p;
}

Part& SpeciesBuilder::jaw(std::vector<Knot> knots, bool teeth) {
    Part& p = part("Jaw", "Head", {knots.front().x, knots.front().y});
    // The knots are copied here, not moved, because the teeth line still needs them. As y grows
    // downward, y - h is the jaw's upper edge.
    tube(p, knots, Layer::Main, 0.5f, 0.9f);
    if (teeth) {
        std::vector<P2> line;
        for (const auto& k : knots)
            line.push_back({k.x, k.y - k.h});
        addDetail(p, DetailKind::Teeth, line, 14);
    }
    return p;
}

// Splits one smooth tube into a chain of parts, Tail1 hanging from the body and each later one
// from the segment before. All segments keep the whole tube and differ in the range t0 to t1 they
// show, so the outline runs on across the joints.
void SpeciesBuilder::tail(std::vector<Knot> knots, int segments, Pattern pattern, float capStart) {
    assert(segments >= 1);
    TubeSpec tube;
    tube.knots = knots;
    tube.capStart = capStart;
    tube.capEnd = 0.0f;
    auto rings = sampleTube(tube);
    // segments shorten toward the tip so the tip can curl more
    std::vector<float> cuts{0.0f};
    // Each segment is 0.8 times as long as the one before, scaled so that together they make 1.
    // Three segments weigh 1, 0.8 and 0.64, in sum 2.44, which puts the cuts at 0, 0.41, 0.74 and
    // 1.
    float weight = 0, acc = 0;
    for (int i = 0; i < segments; ++i)
        weight += std::pow(0.8f, float(i));
    for (int i = 0; i < segments; ++i) {
        acc += std::pow(0.8f, float(i)) / weight;
        // The last cut is set to exactly 1, so rounding in the sum can't leave the tip short.
        cuts.push_back(i + 1 == segments ? 1.0f : acc);
    }
    std::string parent = "Body";
    for (int i = 0; i < segments; ++i) {
        // The slice serves only to find the pivot, the centre of its first ring. The small lower
        // bound affects the first segment's pivot alone; its shape still starts at 0.
        auto slice = sliceRings(rings, std::max(cuts[size_t(i)], 1e-4f), cuts[size_t(i) + 1]);
        std::string name = "Tail" + std::to_string(i + 1);
        Part& p = part(name, parent, slice.front().c);
        Shape s;
        s.tube = tube;
        s.t0 = cuts[size_t(i)];
        s.t1 = cuts[size_t(i) + 1];
        s.layer = Layer::Main;
        s.pattern = pattern;
        p.shapes.push_back(std::move(s));
        parent = name;
    }
}

// Sets up what all limbs share: the body as parent, the depth of the pivot, and the name and shift
// of the twin. It adds no shapes; the callers do.
Part& SpeciesBuilder::limbPart(const std::string& name, const std::string& twin, P2 pivot,
                               float depth, P2 twinShift) {
    Part& p = part(name, "Body", pivot);
    p.pivotDepth = depth;
    p.twin = twin;
    p.twinShift = twinShift;
    return p;
}

Part& SpeciesBuilder::pillarLeg(const std::string& name, const std::string& twin, P2 hip,
                                float footX, float topH, float footH, float depth, P2 twinShift,
                                float kneeBend) {
    Part& p = limbPart(name, twin, hip, depth, twinShift);
    const float cap = 0.45f;
    // Raised by the height of the rounded end, so that the sole just touches the ground: with
    // footH = 40 the ankle knot lies 18 above GroundY and the cap fills those 18.
    float ankleY = GroundY - footH * cap;
    // The knee lies halfway between hip and ankle; kneeBend pushes it along x, a positive value
    // toward the side of the toes.
    P2 knee{(hip.x + footX) * 0.5f + kneeBend, (hip.y + ankleY) * 0.5f};
    Shape& s = tube(p,
                    {{hip.x, hip.y, topH, topH * 0.85f},
                     {knee.x, knee.y, (topH + footH) * 0.46f, (topH + footH) * 0.42f},
                     {footX, ankleY - footH * 0.5f, footH * 0.92f, footH * 0.9f},
                     {footX, ankleY, footH, footH}},
                    Layer::Front, 0.9f, cap);
    s.depth = depth;
    s.pattern = Pattern::Wrinkles;
    float toeY = GroundY - footH * 0.12f;
    addDetail(p, DetailKind::Knobs,
              {{footX + footH * 0.25f, toeY},
               {footX + footH * 0.62f, toeY - footH * 0.08f},
               {footX - footH * 0.12f, toeY + 1}},
              footH * 0.2f);
    return p;
}

Part& SpeciesBuilder::hindLeg(const std::string& name, const std::string& twin, P2 hip,
                              float thighH, P2 knee, P2 ankle, float footLength, float depth,
                              P2 twinShift) {
    Part& p = limbPart(name, twin, hip, depth, twinShift);
    Shape& leg = tube(p,
                      {{hip.x, hip.y, thighH, thighH * 0.8f},
                       {knee.x, knee.y, thighH * 0.55f, thighH * 0.45f},
                       {ankle.x, ankle.y, thighH * 0.3f, thighH * 0.28f}},
                      Layer::Front, 0.9f, 0.6f);
    // Set before the foot is added, since that may move the part's shapes and make this reference
    // invalid.
    leg.depth = depth;
    // the foot runs from the ankle down to the toes on the ground, like a bird's
    float footH = std::max(12.0f, thighH * 0.22f);
    Shape& foot =
        tube(p,
             {{ankle.x, ankle.y, thighH * 0.3f, thighH * 0.28f},
              {ankle.x + footLength * 0.35f, GroundY - footH * 1.1f, footH * 1.05f, footH * 1.3f},
              {ankle.x + footLength, GroundY - footH * 0.8f, footH * 0.75f, footH * 1.2f}},
             Layer::Front, 0.0f, 0.9f);
    foot.depth = depth;
    float tipX = ankle.x + footLength + footH * 0.6f;
    addDetail(p, DetailKind::Claws,
              {{tipX, GroundY - footH * 0.7f}, {tipX - footH * 1.0f, GroundY - footH * 0.35f}},
              footH * 0.8f, {1, 0.35f});
    return p;
}

Part& SpeciesBuilder::arm(const std::string& name, const std::string& twin, P2 shoulder, P2 elbow,
                          P2 hand, float thick, float depth, P2 twinShift, float clawSize) {
    Part& p = limbPart(name, twin, shoulder, depth, twinShift);
    Shape& s = tube(p,
                    {{shoulder.x, shoulder.y, thick, thick * 0.9f},
                     {elbow.x, elbow.y, thick * 0.7f, thick * 0.65f},
                     {hand.x, hand.y, thick * 0.5f, thick * 0.5f}},
                    Layer::Front, 0.8f, 0.8f);
    s.depth = depth;
    // The claws follow the forearm from elbow to hand. With thick = 20 they start 10 beyond the
    // hand, 5 to either side of that line.
    P2 dir = (hand - elbow).normalized();
    P2 side{-dir.y, dir.x};
    P2 tip = hand + dir * (thick * 0.5f);
    addDetail(p, DetailKind::Claws, {tip + side * (thick * 0.25f), tip - side * (thick * 0.25f)},
              clawSize, dir);
    return p;
}

Shape& SpeciesBuilder::horn(Part& part, P2 base, P2 tip, float baseH, Layer layer, float depth,
                            bool pair, P2 farShift) {
    // At 55 % of the way the horn still has 55 % of its base size, where a straight cone would
    // have 45 %, so it looks slightly full before it narrows to a point.
    P2 mid = lerp(base, tip, 0.55f);
    Shape& s = tube(part,
                    {{base.x, base.y, baseH, baseH},
                     {mid.x, mid.y, baseH * 0.55f, baseH * 0.55f},
                     {tip.x, tip.y, 0.0f, 0.0f}},
                    layer, 0.6f, 0.0f);
    s.depth = depth;
    s.pair = pair;
    s.farShift = farShift;
    return s;
}

// Scales one part about a fixed point; parts attached to it stay as they are. With the centre at x
// = 100 and a factor of 0.5, a knot at 140 moves to 120. Shapes and details added afterwards are
// not scaled, so call it last for that part.
void SpeciesBuilder::scalePart(const std::string& name, P2 center, float factor) {
    Part& p = get(name);
    auto move = [&](P2 q) { return center + (q - center) * factor; };
    p.pivot = move(p.pivot);
    p.pivotDepth *= factor;
    for (auto& s : p.shapes) {
        for (auto& k : s.tube.knots) {
            P2 q = move({k.x, k.y});
            k = {q.x, q.y, k.h * factor, k.w * factor};
        }
        for (auto& q : s.outline)
            q = move(q);
        s.center = move(s.center);
        s.plateDepth *= factor;
        s.depth *= factor;
        // A shift is a distance and not a position, so it is only multiplied and never moved
        // relative to the centre.
        s.farShift = s.farShift * factor;
    }
    for (auto& d : p.details) {
        for (auto& q : d.points)
            q = move(q);
        d.size *= factor;
    }
}

void SpeciesBuilder::addDetail(Part& part, DetailKind kind, std::vector<P2> points, float size,
                               P2 direction) {
    Detail d;
    d.kind = kind;
    d.points = std::move(points);
    d.size = size;
    d.direction = direction;
    part.details.push_back(std::move(d));
}

// The name must belong to a part already added. An unknown one stops a build with asserts; without
// them the first part is returned.
Part& SpeciesBuilder::get(const std::string& name) {
    for (auto& p : species_.parts) {
        if (p.name == name)
            return p;
    }
    assert(false && "unknown part");
    return species_.parts.front();
}

// Leaves the builder's species moved from, so call this once, as the last step.
Species SpeciesBuilder::take() {
    return std::move(species_);
}

// Gives null for an unknown name. The pointer leads into this species' own parts and lasts only as
// long as they do.
const Part* Species::find(const std::string& partName) const {
    for (const auto& p : parts) {
        if (p.name == partName)
            return &p;
    }
    return nullptr;
}

// Built on the first call and kept until the program ends, so references into it stay valid. The
// plant eaters are added first, and the two lists together must come out in index order, because
// species() uses the index as the position.
const std::vector<Species>& allSpecies() {
    static const std::vector<Species> table = [] {
        std::vector<Species> out;
        addPlantEaters(out);
        addMeatEaters(out);
        for (size_t i = 0; i < out.size(); ++i)
            assert(out[i].index == int(i));
        return out;
    }();
    return table;
}

const Species& species(int index) {
    assert(index >= 0 && index < SpeciesCount);
    return allSpecies()[size_t(index)];
}

// The index is padded to two digits so that names sort in table order: index 3 gives "03_"
// followed by the species' name.
std::string speciesFileStem(int index) {
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d_", index);
    return prefix + species(index).name;
}

} // namespace bv::art
