#pragma once
// The start scene's controller: shows the start scene for 1.5 seconds, then the main menu.

#include "engine/core/Component.h"

namespace brimvale {

class InitSceneManager : public bv::Component {
public:
    void start() override;
    bv::Routine OnRouinteStart();
};

// Opens the main menu every frame (a release build's shortcut past the start scenes).
class DebugForRelease : public bv::Component {
public:
    void update() override;
};

} // namespace brimvale
