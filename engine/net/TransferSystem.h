#pragma once
// Brings the off-thread work of fetches and reads into the frame: at the start of each frame
// their progress and outcome reach their operations (Transfers::poll). Ending the engine cancels
// what still runs.

#include "engine/core/Subsystem.h"

namespace bv {

class TransferSystem : public Subsystem {
public:
    ~TransferSystem() override;
    int order() const override { return -100; }
    void beginFrame() override;
};

} // namespace bv
