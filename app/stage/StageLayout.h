#pragma once
// Builds a stage's item group from its layout file when the group is first shown: chests (their
// letters registered through the group's AlphabetSetting), coins, falling coin carriers held by
// the planet's attractor, traps and gas leaks, each from its template and standing upright on
// the planet's surface; and it puts the group's start point where the layout says.
// A layout that is refused (see StageLayoutFile.h) builds nothing and logs one line with the
// reason; the stage then has no letter to find.

#include <string>

#include "engine/core/Component.h"

namespace brimvale {

class Planet;
struct StageLayoutData;

class StageLayout : public bv::Component {
public:
    std::string layout;          // resource path of the layout file, "Stages/A"
    float radius = 5;            // of the planet's ground
    Planet* attractor = nullptr; // holds the falling coins
    bv::GameObject* startPoint = nullptr;
    std::string chestTemplate = "StageChest";
    std::string coinTemplate = "StageCoin";
    std::string coinCarrierTemplate = "StageCoinCarrier";
    std::string trapTemplate = "StageTrap";
    std::string gasLeakTemplate = "StageGasLeak";

    void awake() override;

    bool built() const { return built_; }
    // Builds the group from a layout already read (tests hand fixtures in here).
    void build(const StageLayoutData& data);

private:
    // Upright at a place; `facing` (a direction from the centre) turns its front toward it.
    bv::GameObject* place(const std::string& templateName, const struct StagePlace& at,
                          float lift = 0, const bv::Vec3* facing = nullptr);
    bool built_ = false;
};

} // namespace brimvale
