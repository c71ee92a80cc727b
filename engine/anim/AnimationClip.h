#pragma once
// A keyframed clip of local poses for an object and its descendants, played by Animation.
//
//   {"name": "Ani01", "length": 1.0, "wrap": "once",
//    "curves": [{"path": "Lid", "property": "localEulerAngles",
//                "keys": [[0, [0, 0, 0]], [0.6, [-110, 0, 0]], [1.0, [-100, 0, 0]]]}]}
//
// path: names from the animated object down ("" is the object itself, "Top/Lid" a grandchild);
// property: "localPosition", "localEulerAngles" (turned along the shortest way between keys) or
// "localScale". wrap: "once" (stops holding the last pose), "loop" or "pingPong".

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Math.h"

namespace bv {

class Transform;

class AnimationClip {
public:
    enum class Property { LocalPosition, LocalEulerAngles, LocalScale };
    enum class Wrap { Once, Loop, PingPong };
    struct Key {
        float time;
        Vec3 value;
    };
    struct Curve {
        std::string path;
        Property property = Property::LocalPosition;
        std::vector<Key> keys; // ascending time
    };

    // Null (with one log line naming `source`) when the description is malformed.
    static std::shared_ptr<AnimationClip> fromJson(const nlohmann::json& j,
                                                   const std::string& source);

    std::string name;
    float length = 1;
    Wrap wrap = Wrap::Once;
    std::vector<Curve> curves;

    // Poses the curves' targets under root at time t (already wrapped by the caller).
    void sample(Transform& root, float t) const;
    // clip time for a play time, by the wrap mode
    float wrapTime(float playTime) const;
};

} // namespace bv
