/*
 * Fills both labels through show, which skips a missing label and sets only changed text. The
 * dinosaur numbers go to GetDinoNames with no language block added, unlike in ChangeDinoName.
 */
#include "app/world/ManageFight.h"

#include "app/frame/PublicValue.h"
#include "app/world/NaviManager.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Label.h"

namespace brimvale {
namespace {

void show(bv::Label* label, std::string text) {
    if (label && label->text != text)
        label->setText(std::move(text));
}

} // namespace

void ManageFight::update() {
    show(dino1, PublicValue::GetDinoNames(PublicValue::DinoNumber));
    auto* navi = navimanager ? navimanager->getComponent<NaviManager>() : nullptr;
    if (navi)
        show(dino2, PublicValue::GetDinoNames(navi->tempFlag));
}

} // namespace brimvale
