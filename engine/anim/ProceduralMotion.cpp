/*
 * Evaluates a channel's wave and reads motions from JSON. fromJson checks each channel before
 * appending it and stops at the first fault with the reason in error, so after false the output
 * may already hold earlier channels and must be dropped.
 */
#include "engine/anim/ProceduralMotion.h"

#include <nlohmann/json.hpp>

namespace bv {

float MotionChannel::value(float phase01, int runIndex) const {
    float a = 2 * Pi * (cycles * phase01 + phase + phaseStep * static_cast<float>(runIndex));
    float w = std::sin(a);
    if (wave == Wave::AbsSine)
        w = std::fabs(w);
    return offset + amplitude * w;
}

namespace {
bool readVec3(const nlohmann::json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (!j[i].is_number())
            return false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}
// An absent key counts as success and leaves out untouched, so the member defaults stand; false
// means a value that is not a number.
bool readFloat(const nlohmann::json& j, const char* key, float& out) {
    auto it = j.find(key);
    if (it == j.end())
        return true;
    if (!it->is_number())
        return false;
    out = it->get<float>();
    return true;
}
} // namespace

bool ProceduralMotion::fromJson(const nlohmann::json& j, ProceduralMotion& out,
                                std::string& error) {
    if (!j.is_object())
        return error = "a motion must be an object", false;
    if (!readFloat(j, "period", out.period) || out.period <= 0)
        return error = "\"period\" must be a positive number", false;
    auto ch = j.find("channels");
    if (ch == j.end() || !ch->is_array())
        return error = "\"channels\" must be a list", false;
    for (size_t i = 0; i < ch->size(); ++i) {
        const auto& c = (*ch)[i];
        std::string where = "channel " + std::to_string(i) + ": ";
        MotionChannel m;
        if (!c.is_object() || !c.contains("node") || !c["node"].is_string())
            return error = where + "needs a \"node\" name", false;
        m.node = c["node"].get<std::string>();
        // Counts the kinds present, since a channel has room for a single property and axis: none
        // and two are both refused.
        int kinds = 0;
        for (auto [key, prop] : {std::pair{"rotate", MotionChannel::Property::Rotate},
                                 std::pair{"translate", MotionChannel::Property::Translate},
                                 std::pair{"scale", MotionChannel::Property::Scale}}) {
            if (!c.contains(key))
                continue;
            ++kinds;
            m.property = prop;
            if (!readVec3(c[key], m.axis))
                return error = where + "\"" + key + "\" must be [x, y, z]", false;
        }
        if (kinds != 1)
            return error = where + "needs one of \"rotate\", \"translate\", \"scale\"", false;
        if (!readFloat(c, "amplitude", m.amplitude) || !readFloat(c, "offset", m.offset) ||
            !readFloat(c, "phase", m.phase) || !readFloat(c, "phaseStep", m.phaseStep) ||
            !readFloat(c, "cycles", m.cycles))
            return error = where + "numbers expected", false;
        if (c.contains("wave")) {
            std::string w = c["wave"].is_string() ? c["wave"].get<std::string>() : "";
            if (w == "sin")
                m.wave = MotionChannel::Wave::Sine;
            else if (w == "abs")
                m.wave = MotionChannel::Wave::AbsSine;
            else
                return error = where + "\"wave\" is \"sin\" or \"abs\"", false;
        }
        // A rotation axis gives a direction alone, so its length is dropped: [0, 2, 0] becomes [0,
        // 1, 0]. Translate and scale vectors keep the length they were written with.
        if (m.property == MotionChannel::Property::Rotate)
            m.axis = m.axis.normalized();
        out.channels.push_back(std::move(m));
    }
    return true;
}

} // namespace bv
