/*
 * Builds a controller from JSON and turns a parameter value into one weight per motion. fromJson
 * fills motions_ first and then thresholds_, whose entries are indices into motions_, sorted by
 * value. weightsFor relies on that order and on those indices. fallback runs the content's default
 * file through fromJson once and hands the same object to later callers.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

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
    // The JSON object iterates in key order, so motion indices follow the sorted names and not the
    // order in the file.
    for (auto& [name, body] : motions->items()) {
        ProceduralMotion m;
        m.name = name;
        std::string error;
        if (!ProceduralMotion::fromJson(body, m, error))
            return fail("motion \"" + name + "\": " + error);
        c->motions_.push_back(std::move(m));
    }
    // Must come after the motions: a threshold stores a motion's index, which stays right because
    // nothing is added to motions_ later.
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
    // Stable, so thresholds of equal value keep their listed order: at or below the lowest value
    // the first listed wins, at or above the highest the last listed.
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
    // Without thresholds, as in the empty fallback controller, the weights stay zero instead of
    // summing to 1.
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
    // Takes the first pair whose upper value reaches the parameter. With thresholds 0 and 1, a
    // value of 0.25 gives t = 0.25, so weights 0.75 and 0.25.
    for (size_t i = 0; i + 1 < thresholds_.size(); ++i) {
        const Threshold& a = thresholds_[i];
        const Threshold& b = thresholds_[i + 1];
        if (value > b.value)
            continue;
        float span = b.value - a.value;
        float t = span > 1e-6f ? (value - a.value) / span : 1.0f;
        // Added rather than assigned, because neighbouring thresholds may name the same motion,
        // whose two shares must still make 1.
        weights[a.motion] += 1 - t;
        weights[b.motion] += t;
        return;
    }
}

std::shared_ptr<AnimatorController> AnimatorController::fallback() {
    // read here rather than through Resources::load, so that it needs no registered loader
    static const std::shared_ptr<AnimatorController> c = [] {
        std::shared_ptr<AnimatorController> loaded;
        const std::string file = Resources::findFile("Animators/Default", {".json"});
        std::string text, error;
        if (file.empty()) {
            Log::info("The default animator controller \"Animators/Default\" is not found");
        } else if (!readTextFileLimited(file, MaxContentFileBytes, text, error)) {
            Log::info("The default animator controller " + file + " cannot be read: " + error);
        } else {
            // With exceptions off, bad JSON comes back as a discarded value, so it is logged and
            // not thrown.
            const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
            if (j.is_discarded())
                Log::info("The default animator controller " + file + " is not valid JSON");
            else
                loaded = fromJson(j, "\"" + file + "\"");
        }
        // A failed load is kept too: the static is set once, so the file is not tried again.
        return loaded ? loaded : std::make_shared<AnimatorController>();
    }();
    return c;
}

} // namespace bv
