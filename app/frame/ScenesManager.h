#pragma once
// The loading scene's controller: opens the target scene beside itself, animates the "Loading"
// caption, starts the target's guided help and then removes its own screen. The loading scene
// stays open, without its screen, until the next single-scene opening.

#include <string>

#include "engine/core/Component.h"

namespace bv {
class Label;
}

namespace brimvale {

// Scene number of the loading pass to its target scene; empty for numbers without one.
std::string sceneNameForNumber(int number);

// The label and the screen are removed while this controller lives on, so it holds them by
// checked references: the caption stops when its label is gone.
class ScenesManager : public bv::Component {
public:
    bv::Ref<bv::GameObject> label1;
    bv::Ref<bv::GameObject> label2;
    bv::Ref<bv::GameObject> label3;
    bv::Ref<bv::GameObject> rootObj;
    bool isLoaded = false;
    std::string loadingStr;
    bv::Ref<bv::Label> loading;
    float fTime = 0;

    void onEnable() override;
    void start() override;
    void update() override;
    bv::Routine StartLoad(std::string strSceneName);
};

} // namespace brimvale
