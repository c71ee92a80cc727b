#pragma once
// The handler on each page target of the AR scene. On start it hides the target's direct
// children (the dinosaur) and loads the target. When the page is found it logs a line, shows
// the target and its direct children, and hands the page's dino index (the target's name, "0" to
// "19") to `brimvale` and to PublicDataLoad::dinoNum; when it is lost it hides them again.
// A found target whose name is not a dino index is logged and changes no index.

#include "engine/ar/ImageTargetHandler.h"
#include "engine/core/Component.h"

namespace brimvale {

class Brimvale;

class PageTargetHandler : public bv::Component, public bv::ImageTargetHandler {
public:
    Brimvale* brimvale = nullptr;

    void start() override;
    void onTargetFound(bv::ImageTargetBehaviour& target) override;
    void onTargetLost(bv::ImageTargetBehaviour& target) override;

    // "0".."19" to the dino index; -1 for anything else.
    static int dinoIndexOf(const std::string& targetName);

private:
    void showChildren(bool show);
};

} // namespace brimvale
