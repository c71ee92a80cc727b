#pragma once
// A gas leak: every 10 seconds from its start it puffs its effect and plays its sound for 3
// seconds, for as long as it lives.

#include <string>

#include "engine/core/Component.h"

namespace brimvale {

class GasLeakEvent : public bv::Component {
public:
    std::string effect01;

    void start() override { startRoutine(GasLeakStart()); }
    bv::Routine GasLeakStart();
};

} // namespace brimvale
