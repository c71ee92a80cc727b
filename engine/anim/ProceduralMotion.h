#pragma once
// A motion made of sine waves on named parts of a model: each channel turns, moves or scales one
// part (or a numbered run of parts, "Tail*" = Tail, Tail1, Tail2 ...) about its rest pose.
//
//   {"period": 0.9, "channels": [
//     {"node": "LegFL", "rotate": [1, 0, 0], "amplitude": 25, "phase": 0},
//     {"node": "Tail*", "rotate": [0, 1, 0], "amplitude": 8, "phaseStep": 0.08},
//     {"node": "Body", "translate": [0, 1, 0], "amplitude": 0.03, "cycles": 2}]}
//
// value = offset + amplitude * wave(2 pi (cycles * phase01 + phase + k * phaseStep)), with k the
// index within a run; rotate values are degrees about a local axis, translate values local units,
// scale values fractions of the rest scale. Parts a model does not have are skipped.

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

namespace bv {

struct MotionChannel {
    enum class Property { Rotate, Translate, Scale };
    enum class Wave { Sine, AbsSine };
    std::string node; // exact name, or a prefix followed by '*'
    Property property = Property::Rotate;
    Vec3 axis{1, 0, 0};
    float amplitude = 0;
    float offset = 0;
    float phase = 0;     // fraction of a cycle
    float phaseStep = 0; // added per part of a run
    float cycles = 1;    // waves per period
    Wave wave = Wave::Sine;

    float value(float phase01, int runIndex) const;
};

struct ProceduralMotion {
    std::string name;
    float period = 1; // seconds for phase01 to go from 0 to 1
    std::vector<MotionChannel> channels;

    // false (with the reason in `error`) for a malformed description
    static bool fromJson(const nlohmann::json& j, ProceduralMotion& out, std::string& error);
};

} // namespace bv
