#pragma once
// The guided help tour of the world. While `helpMode` is set the world ignores the child's
// gestures and taps and the dinosaurs stop wandering, so the tour alone moves things.

#include "engine/core/Component.h"

namespace brimvale {

class HelpManager : public bv::Component {
public:
    static inline bool helpMode = false;
};

} // namespace brimvale
