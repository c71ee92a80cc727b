/*
 * Turns a JSON description into a clip and poses a hierarchy from it. fromJson checks the
 * structure and sorts the keys, and sample relies on both without testing again. The player maps
 * its running time through wrapTime and passes the result to sample, which keeps no state between
 * calls.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace bv {

std::shared_ptr<AnimationClip> AnimationClip::fromJson(const nlohmann::json& j,
                                                       const std::string& source) {
    // Every rejection goes through here, so a malformed description gives null and never a
    // half-filled clip.
    auto fail = [&](const std::string& why) {
        Log::info("Animation clip " + source + ": " + why);
        return std::shared_ptr<AnimationClip>();
    };
    if (!j.is_object())
        return fail("expected an object");
    auto clip = std::make_shared<AnimationClip>();
    // Presence is tested first because operator[] on a const JSON object must not be used with a
    // missing key.
    if (!j.contains("name") || !j["name"].is_string())
        return fail("needs a \"name\"");
    clip->name = j["name"].get<std::string>();
    if (j.contains("length")) {
        if (!j["length"].is_number() || j["length"].get<float>() <= 0)
            return fail("\"length\" must be a positive number of seconds");
        clip->length = j["length"].get<float>();
    }
    if (j.contains("wrap")) {
        // A value that is not a string becomes "", which matches no mode and is rejected below.
        std::string w = j["wrap"].is_string() ? j["wrap"].get<std::string>() : "";
        if (w == "once")
            clip->wrap = Wrap::Once;
        else if (w == "loop")
            clip->wrap = Wrap::Loop;
        else if (w == "pingPong")
            clip->wrap = Wrap::PingPong;
        else
            return fail("\"wrap\" is \"once\", \"loop\" or \"pingPong\"");
    }
    if (!j.contains("curves") || !j["curves"].is_array())
        return fail("\"curves\" must be a list");
    for (const auto& c : j["curves"]) {
        Curve curve;
        if (!c.is_object())
            return fail("a curve must be an object");
        if (c.contains("path")) {
            if (!c["path"].is_string())
                return fail("\"path\" must be a string");
            curve.path = c["path"].get<std::string>();
        }
        std::string prop = c.contains("property") && c["property"].is_string()
                               ? c["property"].get<std::string>()
                               : "";
        if (prop == "localPosition")
            curve.property = Property::LocalPosition;
        else if (prop == "localEulerAngles")
            curve.property = Property::LocalEulerAngles;
        else if (prop == "localScale")
            curve.property = Property::LocalScale;
        else
            return fail("unknown property \"" + prop + "\"");
        // An empty list is refused because sample reads the first key unconditionally.
        if (!c.contains("keys") || !c["keys"].is_array() || c["keys"].empty())
            return fail("a curve needs keys");
        for (const auto& k : c["keys"]) {
            if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_array() ||
                k[1].size() != 3 || !k[1][0].is_number() || !k[1][1].is_number() ||
                !k[1][2].is_number())
                return fail("a key is [time, [x, y, z]]");
            curve.keys.push_back(
                {k[0].get<float>(),
                 {k[1][0].get<float>(), k[1][1].get<float>(), k[1][2].get<float>()}});
        }
        // The sort is stable so that keys sharing a time keep their written order, which lets two
        // of them describe a sudden jump.
        std::stable_sort(curve.keys.begin(), curve.keys.end(),
                         [](const Key& a, const Key& b) { return a.time < b.time; });
        clip->curves.push_back(std::move(curve));
    }
    return clip;
}

float AnimationClip::wrapTime(float t) const {
    switch (wrap) {
    case Wrap::Loop:
        return repeat(t, length);
    case Wrap::PingPong:
        return pingPong(t, length);
    default:
        // "Once" holds the ends: with length 1, a time of 1.3 gives 1.
        return clamp(t, 0.0f, length);
    }
}

void AnimationClip::sample(Transform& root, float t) const {
    for (const Curve& c : curves) {
        // A path that finds no node is skipped, so one clip can serve objects lacking some of its
        // parts.
        Transform* target = c.path.empty() ? &root : root.find(c.path);
        if (!target)
            continue;
        const std::vector<Key>& k = c.keys;
        size_t i = 0;
        // Finds the last key at or before t. With keys at 0, 0.6 and 1.0, t = 0.8 stops at 0.6,
        // and f becomes 0.2 / 0.4 = 0.5.
        while (i + 1 < k.size() && k[i + 1].time <= t)
            ++i;
        const Key& a = k[i];
        const Key& b = i + 1 < k.size() ? k[i + 1] : k[i];
        float span = b.time - a.time;
        // Past the last key a and b are the same key, so the span is 0 and the division must be
        // avoided; f = 0 then holds that key's value.
        float f = span > 1e-6f ? clamp01((t - a.time) / span) : 0.0f;
        if (t <= k.front().time)
            f = 0;
        switch (c.property) {
        case Property::LocalPosition:
            target->setLocalPosition(lerp(a.value, b.value, f));
            break;
        case Property::LocalScale:
            target->setLocalScale(lerp(a.value, b.value, f));
            break;
        case Property::LocalEulerAngles:
            // Blending happens between orientations, not angles, so keys at 0 and 360 degrees
            // produce no spin; a full turn needs keys in between.
            target->setLocalRotation(slerp(Quat::euler(a.value), Quat::euler(b.value), f));
            break;
        }
    }
}

} // namespace bv
