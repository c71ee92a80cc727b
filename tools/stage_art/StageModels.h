#pragma once
// The stage's 3D props as models: the planets of the three pages with their scenery, the
// treasure chest (base and lid, the lid hinged at the back), the coin, the trap, the gas vent and
// the effects' shapes. Deterministic.

#include <string>
#include <vector>

#include "engine/model/ModelData.h"

namespace brimvale::stageart {

struct NamedModel {
    std::string path; // under Resources, without ".glb"
    bv::ModelData model;
};

// Radius of every planet's ground; the scenes place items on it.
constexpr float PlanetRadius = 5;

std::vector<NamedModel> propModels();
// Page 1..3: the ground sphere wearing Stage/Planet_<page>.png, and its scenery.
NamedModel planetGround(int page);
NamedModel planetScenery(int page);

} // namespace brimvale::stageart
