#pragma once
// A stage's layout as a data file (Resources/Stages/<letter>.json): where its chests, coins,
// falling coins, traps and gas leaks stand on its planet, and where the dinosaur starts.
//
//   {"stage": "A", "start": [80, 0],
//    "chests": [{"letter": "A", "at": [62, -20]}],
//    "coins": [[70, 40]], "fallingCoins": [[55, 90, 2.5]], "traps": [[40, 10]],
//    "gasLeaks": [[30, -60]]}
//
// Places are [latitude, longitude] in degrees on the planet (latitude 90 is its top, +Y;
// longitude 0 faces -Z, 90 faces -X); a falling coin adds its height above the ground.
// A layout is refused, with the reason, when it does not parse, names no chest (such a stage
// could never be cleared), holds a letter other than one capital A-Z, puts a place outside
// latitude -90..90 / longitude -360..360, puts two chests so close that one touch opens both,
// or lists more than MaxItems of a kind.

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace brimvale {

struct StagePlace {
    float latitude = 90;
    float longitude = 0;
    float height = 0; // above the ground (falling coins)
};

struct StageChestPlace {
    int letter = 0; // 0..25
    StagePlace at;
};

struct StageLayoutData {
    int stage = 0; // 0..25
    StagePlace start;
    std::vector<StageChestPlace> chests;
    std::vector<StagePlace> coins, fallingCoins, traps, gasLeaks;
};

constexpr int MaxItems = 64;
// Chests closer than this (in degrees of arc) open together under one dinosaur.
constexpr float MinChestSpacingDegrees = 12;

bool parseStageLayout(const std::string& text, StageLayoutData& out, std::string& error);
bool loadStageLayout(const std::string& path, StageLayoutData& out, std::string& error);

// The unit direction from the planet's centre of a place, and the pose standing there upright.
bv::Vec3 placeDirection(const StagePlace& place);
bv::Quat placeRotation(const StagePlace& place);
// Angle in degrees between two places, seen from the centre.
float placeArc(const StagePlace& a, const StagePlace& b);

} // namespace brimvale
