#pragma once
// Helpers the species tables use to write a body plan in a few lines: they turn joint positions
// and thicknesses (page pixels) into parts, shapes and line details.

#include "content/art/dinos/DinoShapes.h"

#include <string>
#include <vector>

namespace bv::art {

constexpr float GroundY = 1165.0f; // the line the feet stand on

class SpeciesBuilder {
public:
    SpeciesBuilder(int index, std::string name, bool meatEater, float modelHeight);

    Part& part(const std::string& name, const std::string& parent, P2 pivot);
    Shape& tube(Part& part, std::vector<Knot> knots, Layer layer = Layer::Main,
                float capStart = 0.8f, float capEnd = 0.8f);
    Shape& plate(Part& part, std::vector<P2> outline, P2 center, Layer layer = Layer::Back,
                 float halfThickness = 6, bool smooth = true);

    Part& body(std::vector<Knot> knots, Pattern pattern, float belly = 0.55f);
    Part& neck(std::vector<Knot> knots, Pattern pattern = Pattern::None);
    // The head's skull, with the eye, nostril and mouth line drawn on it.
    Part& head(const std::string& parent, std::vector<Knot> knots, P2 eye, float eyeSize,
               P2 nostril, std::vector<P2> mouth);
    Part& jaw(std::vector<Knot> knots, bool teeth);
    // One tail tube cut into `segments` chained nodes Tail1..TailN.
    void tail(std::vector<Knot> knots, int segments, Pattern pattern, float capStart = 0);

    // A limb hung from the body at `pivot`, with its twin drawn shifted behind.
    Part& limbPart(const std::string& name, const std::string& twin, P2 pivot, float depth,
                   P2 twinShift);
    // A pillar leg from the hip to the ground with toenails; the twin is drawn shifted behind.
    Part& pillarLeg(const std::string& name, const std::string& twin, P2 hip, float footX,
                    float topH, float footH, float depth, P2 twinShift, float kneeBend = 0);
    // A bird-like hind leg: thigh, shin bent back, and a foot along the ground with claws.
    Part& hindLeg(const std::string& name, const std::string& twin, P2 hip, float thighH, P2 knee,
                  P2 ankle, float footLength, float depth, P2 twinShift);
    // A small arm with clawed fingers.
    Part& arm(const std::string& name, const std::string& twin, P2 shoulder, P2 elbow, P2 hand,
              float thick, float depth, P2 twinShift, float clawSize = 14);

    // A horn: a cone from base to tip, optionally one on each side.
    Shape& horn(Part& part, P2 base, P2 tip, float baseH, Layer layer, float depth = 0,
                bool pair = false, P2 farShift = {});

    // Grows a finished part about `center` on the page: its shapes, thicknesses, details and joint.
    void scalePart(const std::string& name, P2 center, float factor);

    void addDetail(Part& part, DetailKind kind, std::vector<P2> points, float size,
                   P2 direction = {0, 1});

    Part& get(const std::string& name);
    Species take();

private:
    Species species_;
};

// The tables, one per diet.
void addPlantEaters(std::vector<Species>& out);
void addMeatEaters(std::vector<Species>& out);

} // namespace bv::art
