/*
 * Turns finding and losing a printed page into showing and hiding its dinosaur and choosing the
 * current index. The target's name is parsed on each find, and the index goes to two places, the
 * linked `brimvale` object and a shared static. Losing the page leaves both untouched, so the last
 * index found stays current.
 */
#include "app/capture/PageTargetHandler.h"

#include <charconv>

#include "app/capture/Brimvale.h"
#include "app/frame/PublicDataLoad.h"
#include "content/dinos/DinoContent.h"
#include "engine/ar/ImageTargetBehaviour.h"
#include "engine/core/Log.h"

namespace brimvale {

// The whole name must be a number in range: "7" gives 7, while "7a" stops before the end and gives
// -1. The sign test is needed because from_chars would read "-0" as 0.
int PageTargetHandler::dinoIndexOf(const std::string& name) {
    int value = -1;
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, value);
    if (name.empty() || name[0] == '-' || name[0] == '+' || ec != std::errc() || ptr != end)
        return -1;
    return value >= 0 && value < DinoSpeciesCount ? value : -1;
}

void PageTargetHandler::showChildren(bool show) {
    // a snapshot: showing a child may run code that changes the hierarchy
    std::vector<bv::Transform*> children = transform().children();
    for (bv::Transform* c : children)
        c->gameObject().setActive(show);
}

void PageTargetHandler::start() {
    showChildren(false);
    if (auto* target = getComponent<bv::ImageTargetBehaviour>())
        target->load();
}

void PageTargetHandler::onTargetFound(bv::ImageTargetBehaviour& target) {
    bv::Log::info("Trackable " + target.targetName + " found");
    gameObject().setActive(true);
    showChildren(true);
    int index = dinoIndexOf(target.targetName);
    if (index < 0) {
        bv::Log::info("Trackable " + target.targetName + " is not a dinosaur page; ignored");
        return;
    }
    // The link may be null; dinoNum is set either way.
    if (brimvale)
        brimvale->SetTargetIndex(index);
    PublicDataLoad::dinoNum = index;
}

void PageTargetHandler::onTargetLost(bv::ImageTargetBehaviour& target) {
    bv::Log::info("Trackable " + target.targetName + " lost");
    gameObject().setActive(false);
    showChildren(false);
}

} // namespace brimvale
