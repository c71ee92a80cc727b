#pragma once
// One button of the guided help: a click plays the button's own sound (none, or one that cannot
// play, is skipped) and raises the click event all help buttons share, with the button's name and
// the tour step it stands for.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace brimvale {

class BtnHelpEvent : public bv::Component {
public:
    int32_t step = 0;

    // The help buttons' shared click: (object name, step). Subscribers are the help controllers.
    static bv::Event<std::string, int>& OnClickedHelp();

    void onPointerClick(const bv::PointerEvent&) override { Click(); }
    // What a click does (also for code and scene bindings).
    void Click();
};

} // namespace brimvale
