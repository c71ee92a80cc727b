#pragma once
// The side-view description of one species, shared by its coloring page and its 3D model.
// Each part becomes one node of the model (pivot at its joint) and one or more closed regions of
// the page; because both are made from the same shapes, a region the child colors on paper is
// the skin of the matching part of the model.
//
// Node names: "Body" > "Neck" > "Head" > "Jaw", "Tail1".."TailN" chained from the body, legs
// "LegFR"/"LegFL" (front) and "LegBR"/"LegBL" (back; the hind legs of two-legged species),
// "ArmR"/"ArmL" for the arms of two-legged species, "WingR"/"WingL" for flyers, and one node per
// feature ("Frill", "Crest", "Dome", "Club", "Sail", "Plates", ...). R is the near (right) flank
// drawn on the page, L its mirror on the far flank, skinned from the same drawing.

#include "content/art/dinos/ShapeGeometry.h"
#include "content/art/dinos/Species.h"

#include <string>
#include <vector>

namespace bv::art {

// Drawing order on the page: far-side copies, features behind the body, the body outline drawn as
// one silhouette (no lines where neck, head and tail join it), then everything in front.
enum class Layer : uint8_t { Back, Main, Front };

// Texture drawn inside a shape; it gives the child regions to color and the page its detail.
enum class Pattern : uint8_t { None, Spots, Stripes, Scutes, Feathers, Wrinkles, Bands, Scales };

struct Shape {
    // A tube (when outline is empty) or a lens-shaped plate.
    TubeSpec tube;
    float t0 = 0,
          t1 = 1; // the slice of the tube this shape covers (tails are one tube cut into segments)
    std::vector<P2> outline; // closed outline of a plate, star-shaped around center
    P2 center;
    float plateDepth = 6; // half thickness of a plate at its center
    float depth = 0;      // offset across the page plane, positive toward the viewer
    bool pair = false;    // also built on the far side at -depth, skinned from the same drawing
    P2 farShift;          // where the far copy of a pair is drawn (zero: not drawn)
    Layer layer = Layer::Main;
    Pattern pattern = Pattern::None;
    float patternSize = 1;
    float belly = 0; // depth of the belly band as a fraction of the half height, 0 = none
    // The model's thickness in the page plane as a fraction of the drawn one: a frill is drawn as
    // a broad fan but is a thin shield, skinned from the whole fan.
    float flatten = 1;

    bool isPlate() const { return !outline.empty(); }
};

enum class DetailKind : uint8_t { Eye, Nostril, Mouth, Teeth, Claws, Line, Knobs };

// Line work drawn on top of a part that has no volume of its own in the model.
struct Detail {
    DetailKind kind = DetailKind::Line;
    std::vector<P2> points; // eye: center; mouth/line/teeth: polyline; claws/knobs: tips or centers
    float size = 10;
    P2 direction{0, 1}; // claws point this way
};

struct Part {
    std::string name;
    std::string parent; // empty: child of the species root
    P2 pivot;           // the joint on the page
    float pivotDepth = 0;
    std::vector<Shape> shapes;
    std::vector<Detail> details;
    std::string twin;   // name of the mirrored far-side node, empty when none
    P2 twinShift;       // where the twin is drawn on the page, relative to the near part
    float restRoll = 0; // rest rotation about the forward axis in degrees (spread wings)
};

struct Species {
    int index = 0;
    std::string name;
    bool meatEater = false;
    float modelHeight =
        2; // height of the model in world units, feet to the highest point (wings aside)
    std::vector<Part> parts;

    const Part* find(const std::string& partName) const;
};

// Every species in dino-index order; built once, never changes.
const std::vector<Species>& allSpecies();
const Species& species(int index);

// "05_Triceratops": the file stem shared by the page and the model of a species.
std::string speciesFileStem(int index);

} // namespace bv::art
