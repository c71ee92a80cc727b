#include "engine/anim/AnimatorController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace bv {

std::shared_ptr<AnimatorController> AnimatorController::fromJson(const nlohmann::json& j,
                                                                 const std::string& source) {
    auto fail = [&](const std::string& why) {
        Log::info("Animator controller " + source + ": " + why);
        return std::shared_ptr<AnimatorController>();
    };
    if (!j.is_object())
        return fail("expected an object");
    auto c = std::make_shared<AnimatorController>();
    if (j.contains("parameter")) {
        if (!j["parameter"].is_string())
            return fail("\"parameter\" must be a name");
        c->parameter_ = j["parameter"].get<std::string>();
    }
    if (j.contains("fade")) {
        if (!j["fade"].is_number() || j["fade"].get<float>() < 0)
            return fail("\"fade\" must be a number of seconds");
        c->fade_ = j["fade"].get<float>();
    }
    auto motions = j.find("motions");
    if (motions == j.end() || !motions->is_object() || motions->empty())
        return fail("\"motions\" must name at least one motion");
    for (auto& [name, body] : motions->items()) {
        ProceduralMotion m;
        m.name = name;
        std::string error;
        if (!ProceduralMotion::fromJson(body, m, error))
            return fail("motion \"" + name + "\": " + error);
        c->motions_.push_back(std::move(m));
    }
    auto th = j.find("thresholds");
    if (th == j.end() || !th->is_array() || th->empty())
        return fail("\"thresholds\" must list at least one motion");
    for (const auto& t : *th) {
        if (!t.is_object() || !t.contains("value") || !t["value"].is_number() ||
            !t.contains("motion") || !t["motion"].is_string())
            return fail("each threshold needs a \"value\" and a \"motion\"");
        int index = c->motionIndex(t["motion"].get<std::string>());
        if (index < 0)
            return fail("no motion named \"" + t["motion"].get<std::string>() + "\"");
        c->thresholds_.push_back({t["value"].get<float>(), index});
    }
    std::stable_sort(c->thresholds_.begin(), c->thresholds_.end(),
                     [](const Threshold& a, const Threshold& b) { return a.value < b.value; });
    return c;
}

int AnimatorController::motionIndex(const std::string& name) const {
    for (size_t i = 0; i < motions_.size(); ++i)
        if (motions_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

void AnimatorController::weightsFor(float value, std::vector<float>& weights) const {
    weights.assign(motions_.size(), 0.0f);
    if (thresholds_.empty())
        return;
    if (!(value > thresholds_.front().value)) { // also NaN
        weights[thresholds_.front().motion] = 1;
        return;
    }
    if (value >= thresholds_.back().value) {
        weights[thresholds_.back().motion] = 1;
        return;
    }
    for (size_t i = 0; i + 1 < thresholds_.size(); ++i) {
        const Threshold& a = thresholds_[i];
        const Threshold& b = thresholds_[i + 1];
        if (value > b.value)
            continue;
        float span = b.value - a.value;
        float t = span > 1e-6f ? (value - a.value) / span : 1.0f;
        weights[a.motion] += 1 - t;
        weights[b.motion] += t;
        return;
    }
}

namespace {
// Parts follow the model builder's names; the model faces +Z with +X to its side, so pitching a
// part is a turn about X and swaying it a turn about Y.
const char* const DinosaurController = R"json({
  "parameter": "State",
  "fade": 0.25,
  "thresholds": [
    {"value": 0, "motion": "idle"}, {"value": 0.5, "motion": "eat"},
    {"value": 0.75, "motion": "fight"}, {"value": 1, "motion": "walk"},
    {"value": 1.5, "motion": "run"}],
  "motions": {
    "idle": {"period": 3.0, "channels": [
      {"node": "Body", "scale": [1, 1, 0], "amplitude": 0.015},
      {"node": "Neck", "rotate": [1, 0, 0], "amplitude": 2, "phase": 0.1},
      {"node": "Head", "rotate": [0, 1, 0], "amplitude": 4, "cycles": 0.5},
      {"node": "Tail*", "rotate": [0, 1, 0], "amplitude": 4, "phaseStep": 0.08},
      {"node": "ArmL", "rotate": [1, 0, 0], "amplitude": 3},
      {"node": "ArmR", "rotate": [1, 0, 0], "amplitude": 3},
      {"node": "WingL", "rotate": [0, 0, 1], "amplitude": 6, "cycles": 2},
      {"node": "WingR", "rotate": [0, 0, 1], "amplitude": -6, "cycles": 2}]},
    "eat": {"period": 1.2, "channels": [
      {"node": "Neck", "rotate": [1, 0, 0], "offset": 35, "amplitude": 5},
      {"node": "Head", "rotate": [1, 0, 0], "offset": 20, "amplitude": 8, "phase": 0.15},
      {"node": "Jaw", "rotate": [1, 0, 0], "offset": 10, "amplitude": 10, "cycles": 2},
      {"node": "Body", "scale": [1, 1, 0], "amplitude": 0.01},
      {"node": "Tail*", "rotate": [0, 1, 0], "amplitude": 5, "phaseStep": 0.08},
      {"node": "WingL", "rotate": [0, 0, 1], "amplitude": 5},
      {"node": "WingR", "rotate": [0, 0, 1], "amplitude": -5}]},
    "fight": {"period": 0.6, "channels": [
      {"node": "Neck", "rotate": [0, 1, 0], "amplitude": 18},
      {"node": "Neck", "rotate": [1, 0, 0], "offset": 10, "amplitude": 6, "cycles": 2},
      {"node": "Head", "rotate": [0, 1, 0], "amplitude": 15, "phase": 0.1},
      {"node": "Jaw", "rotate": [1, 0, 0], "offset": 18, "amplitude": 14, "cycles": 2},
      {"node": "Body", "translate": [0, 0, 1], "amplitude": 0.05},
      {"node": "Tail*", "rotate": [0, 1, 0], "amplitude": 12, "phaseStep": 0.1},
      {"node": "ArmL", "rotate": [1, 0, 0], "amplitude": 30},
      {"node": "ArmR", "rotate": [1, 0, 0], "amplitude": 30, "phase": 0.5},
      {"node": "WingL", "rotate": [0, 0, 1], "amplitude": 35, "cycles": 2},
      {"node": "WingR", "rotate": [0, 0, 1], "amplitude": -35, "cycles": 2}]},
    "walk": {"period": 0.9, "channels": [
      {"node": "LegFL", "rotate": [1, 0, 0], "amplitude": 25, "phase": 0},
      {"node": "LegBR", "rotate": [1, 0, 0], "amplitude": 25, "phase": 0},
      {"node": "LegFR", "rotate": [1, 0, 0], "amplitude": 25, "phase": 0.5},
      {"node": "LegBL", "rotate": [1, 0, 0], "amplitude": 25, "phase": 0.5},
      {"node": "ArmL", "rotate": [1, 0, 0], "amplitude": 12, "phase": 0.5},
      {"node": "ArmR", "rotate": [1, 0, 0], "amplitude": 12},
      {"node": "Body", "translate": [0, 1, 0], "amplitude": 0.03, "cycles": 2, "wave": "abs"},
      {"node": "Neck", "rotate": [1, 0, 0], "amplitude": 4, "cycles": 2, "phase": 0.1},
      {"node": "Tail*", "rotate": [0, 1, 0], "amplitude": 8, "phaseStep": 0.08},
      {"node": "WingL", "rotate": [0, 0, 1], "amplitude": 25, "cycles": 2},
      {"node": "WingR", "rotate": [0, 0, 1], "amplitude": -25, "cycles": 2}]},
    "run": {"period": 0.55, "channels": [
      {"node": "LegFL", "rotate": [1, 0, 0], "amplitude": 38, "phase": 0},
      {"node": "LegBR", "rotate": [1, 0, 0], "amplitude": 38, "phase": 0},
      {"node": "LegFR", "rotate": [1, 0, 0], "amplitude": 38, "phase": 0.5},
      {"node": "LegBL", "rotate": [1, 0, 0], "amplitude": 38, "phase": 0.5},
      {"node": "ArmL", "rotate": [1, 0, 0], "amplitude": 20, "phase": 0.5},
      {"node": "ArmR", "rotate": [1, 0, 0], "amplitude": 20},
      {"node": "Body", "translate": [0, 1, 0], "amplitude": 0.05, "cycles": 2, "wave": "abs"},
      {"node": "Body", "rotate": [1, 0, 0], "offset": 4, "amplitude": 2, "cycles": 2},
      {"node": "Neck", "rotate": [1, 0, 0], "offset": -4, "amplitude": 6, "cycles": 2},
      {"node": "Tail*", "rotate": [0, 1, 0], "amplitude": 12, "phaseStep": 0.1},
      {"node": "WingL", "rotate": [0, 0, 1], "amplitude": 40, "cycles": 2},
      {"node": "WingR", "rotate": [0, 0, 1], "amplitude": -40, "cycles": 2}]}
  }
})json";
} // namespace

std::shared_ptr<AnimatorController> AnimatorController::dinosaur() {
    static std::shared_ptr<AnimatorController> c =
        fromJson(nlohmann::json::parse(DinosaurController), "\"dinosaur\"");
    return c;
}

} // namespace bv
