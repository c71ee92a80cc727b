/*
 * Turns linear progress into eased progress and maps curve names to enum values and back. The
 * input is clamped first, so the curve formulas work on 0..1. Name lookup folds both the given
 * text and the table entry before comparing them. A new curve needs a table entry and a switch
 * case: without the case it runs as linear, without the entry its name is not found.
 */
#include "engine/tween/Easing.h"

#include <cctype>
#include <cmath>

#include "engine/core/Math.h"

namespace bv {
namespace {

struct EaseName {
    Ease ease;
    const char* name;
};

constexpr EaseName Names[] = {
    {Ease::Linear, "linear"},
    {Ease::InQuad, "easeInQuad"},
    {Ease::OutQuad, "easeOutQuad"},
    {Ease::InOutQuad, "easeInOutQuad"},
    {Ease::InCubic, "easeInCubic"},
    {Ease::OutCubic, "easeOutCubic"},
    {Ease::InOutCubic, "easeInOutCubic"},
    {Ease::InSine, "easeInSine"},
    {Ease::OutSine, "easeOutSine"},
    {Ease::InOutSine, "easeInOutSine"},
    {Ease::InExpo, "easeInExpo"},
    {Ease::OutExpo, "easeOutExpo"},
    {Ease::InOutExpo, "easeInOutExpo"},
    {Ease::InBack, "easeInBack"},
    {Ease::OutBack, "easeOutBack"},
    {Ease::OutBounce, "easeOutBounce"},
    {Ease::OutElastic, "easeOutElastic"},
};

// Drops separators and case before looking for the prefix, so "Ease_In-Out Quad" and "inOutQuad"
// both become "inoutquad".
std::string folded(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '_' && c != '-')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (out.rfind("ease", 0) == 0)
        out.erase(0, 4);
    return out;
}

// Four parabolas that meet at height 1, since 7.5625 is 2.75 squared: the first reaches 1 at t =
// 1/2.75, the second dips to 0.75 at 1.5/2.75 and is back at 1 at 2/2.75.
float outBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d)
        return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

} // namespace

float applyEase(Ease ease, float t) {
    t = clamp01(t);
    constexpr float back = 1.70158f;
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
        // Both halves give 0.5 at t = 0.5, so the curve has no jump there.
        return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic:
        return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic:
        return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InSine:
        return 1 - std::cos(t * Pi / 2);
    case Ease::OutSine:
        return std::sin(t * Pi / 2);
    case Ease::InOutSine:
        return -(std::cos(Pi * t) - 1) / 2;
    case Ease::InExpo:
        // The power is still 2^-10, about 0.001, at t = 0, so the exact 0 is returned separately.
        return t <= 0 ? 0 : std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo:
        return t >= 1 ? 1 : 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
        if (t <= 0)
            return 0;
        if (t >= 1)
            return 1;
        return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    case Ease::InBack:
        return (back + 1) * t * t * t - back * t * t;
    case Ease::OutBack: {
        float u = t - 1;
        return 1 + (back + 1) * u * u * u + back * u * u;
    }
    case Ease::OutBounce:
        return outBounce(t);
    case Ease::OutElastic:
        if (t <= 0)
            return 0;
        // The formula below gives about 1.0005 at t = 1; this makes the end exact.
        if (t >= 1)
            return 1;
        return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * Pi / 3)) + 1;
    }
    return t;
}

// Leaves out unchanged when no name matches.
bool easeFromName(std::string_view name, Ease& out) {
    std::string key = folded(name);
    for (const EaseName& n : Names)
        if (folded(n.name) == key) {
            out = n.ease;
            return true;
        }
    return false;
}

std::string easeName(Ease ease) {
    for (const EaseName& n : Names)
        if (n.ease == ease)
            return n.name;
    return "linear";
}

} // namespace bv
