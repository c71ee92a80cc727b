#pragma once
// Removes its object `time` seconds after it starts (made effects, for instance).

#include "engine/core/Component.h"

namespace brimvale {

class DestroyAuto : public bv::Component {
public:
    float time = 1;

    void start() override { startRoutine(DestroyStart()); }
    bv::Routine DestroyStart();
};

} // namespace brimvale
