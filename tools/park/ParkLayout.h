#pragma once
// The dinosaur park's ground as functions of the plan (x, z): height, the lake, the paths, and
// where things stand. The park generator and the checks on its output share them, so the
// ground, its texture, the navigation mesh and the scene's placements always agree.

#include <array>
#include <vector>

namespace bv::park {

struct P2 {
    float x = 0, z = 0;
};

// The drawn ground (the park) and the part of it the dinosaurs walk on.
constexpr float ParkMinX = -36, ParkMaxX = 36, ParkMinZ = -30, ParkMaxZ = 34;
constexpr float WalkMinX = -27, WalkMaxX = 27, WalkMinZ = -21, WalkMaxZ = 24;
constexpr float WaterLevel = 6.72f;
constexpr float BaseHeight = 6.9f;

// Feeding spots: the food, and the spot a dinosaur walks to when sent to eat it. The spot is the
// food's own middle: the dinosaur eats once it is close enough (its head then over the food), so
// it faces the food while it eats.
constexpr P2 GrassFood{-7.5f, 5.5f}, GrassSpot = GrassFood;
constexpr P2 MeatFood{5.0f, 1.0f}, MeatSpot = MeatFood;

// The lake's centre and radii (an ellipse).
constexpr P2 LakeCentre{12.5f, 11.0f};
constexpr float LakeRadiusX = 6.5f, LakeRadiusZ = 4.2f;

float groundHeight(float x, float z);
// >1 outside the lake, <1 inside (the ellipse's normalised radius)
float lakeRadius(float x, float z);
// distance to the nearest path's middle line
float pathDistance(float x, float z);
constexpr float PathHalfWidth = 0.85f;

struct Prop {
    enum Kind { Tree, Pine, Bush, Rock, Fern, Flower } kind;
    P2 at;
    float size;
    float turn; // degrees about the vertical
    int variant;
};
// Every tree, rock, fern and flower, in a fixed order.
const std::vector<Prop>& props();
// Props that dinosaurs cannot walk through (trunks, rocks) block this radius.
float blockRadius(const Prop& p);

// Waypoint loops for the 20 dinosaurs: points on open, walkable ground.
std::vector<std::vector<P2>> waypointLoops();

} // namespace bv::park
