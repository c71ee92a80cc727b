#pragma once
// An engine service that takes part in the frame loop (input, physics, rendering, audio...).
// Installed on the Engine; called in order of `order()` within each phase.

namespace bv {

class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual int order() const { return 0; }
    virtual void beginFrame() {}             // before anything else (input)
    virtual void fixedStep(float /*dt*/) {}  // after each round of fixedUpdate (physics)
    virtual void update(float /*dt*/) {}     // after components' update
    virtual void lateUpdate(float /*dt*/) {} // after components' lateUpdate
    virtual void render() {}
    virtual void endFrame() {} // after end-of-frame routines, before destruction
};

} // namespace bv
