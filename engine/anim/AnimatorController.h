#pragma once
// What an Animator plays: one float parameter picks motions by threshold, blending between the
// two neighbours around its value (below the first threshold the first motion plays, above the
// last the last). Weights change over `fade` seconds so that jumps of the parameter crossfade.
//
//   {"parameter": "State", "fade": 0.25,
//    "thresholds": [{"value": 0, "motion": "idle"}, {"value": 1, "motion": "walk"}],
//    "motions": {"idle": {...}, "walk": {...}}}          (motions as in ProceduralMotion.h)
//
// The content's "Animators/Default" is the controller every Animator uses unless its scene
// names another.

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/anim/ProceduralMotion.h"

namespace bv {

class AnimatorController {
public:
    struct Threshold {
        float value = 0;
        int motion = 0; // index into motions()
    };

    // Null (with one log line naming `source`) when the description is malformed.
    static std::shared_ptr<AnimatorController> fromJson(const nlohmann::json& j,
                                                        const std::string& source);
    // The content's default controller; an empty one (nothing moves, one log line) when it is
    // missing or malformed.
    static std::shared_ptr<AnimatorController> fallback();

    const std::string& parameter() const { return parameter_; }
    float fade() const { return fade_; }
    const std::vector<Threshold>& thresholds() const { return thresholds_; } // ascending
    const std::vector<ProceduralMotion>& motions() const { return motions_; }
    int motionIndex(const std::string& name) const;

    // target weight of each motion for a parameter value (sums to 1)
    void weightsFor(float value, std::vector<float>& weights) const;

private:
    std::string parameter_ = "State";
    float fade_ = 0.25f;
    std::vector<Threshold> thresholds_;
    std::vector<ProceduralMotion> motions_;
};

} // namespace bv
