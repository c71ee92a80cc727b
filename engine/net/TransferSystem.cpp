/*
 * Ties Transfers to the engine's frame and lifetime with two forwarded calls.
 */
#include "engine/net/TransferSystem.h"

#include "engine/net/Transfers.h"

namespace bv {

TransferSystem::~TransferSystem() {
    Transfers::cancelAll();
}

void TransferSystem::beginFrame() {
    Transfers::poll();
}

} // namespace bv
