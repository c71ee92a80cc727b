#pragma once
// Easing curves: progress 0..1 in, eased progress out (0 at 0 and 1 at 1 for every curve; the
// "back" and "elastic" curves overshoot in between). Tweens use OutExpo unless told otherwise.

#include <string>
#include <string_view>

namespace bv {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    OutBounce,
    OutElastic,
};

float applyEase(Ease ease, float t);

// Names as scene files and argument tables write them: "linear", "easeOutExpo", "easeInOutSine"
// ... (compared without case; the "ease" prefix may be left out). False for an unknown name.
bool easeFromName(std::string_view name, Ease& out);
std::string easeName(Ease ease);

} // namespace bv
