#pragma once
// A letter icon's click, raised as the shared icon event with the icon's letter index, whatever
// the icon shows. OnClickedUi outlives scenes; a subscriber unsubscribes when it is disabled.

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace brimvale {

class BtnEventUi : public bv::Component {
public:
    using ClickAction = std::function<void(int objName)>;

    int alphabetInt = 0; // letter index 0..25, set when the icon is made

    static bv::Event<int>::Id Subscribe(ClickAction action);
    static void Unsubscribe(bv::Event<int>::Id id);

    void onPointerClick(const bv::PointerEvent&) override { Click(); }
    void Click() { OnClickedUi(alphabetInt); }

private:
    static inline bv::Event<int> OnClickedUi;
};

} // namespace brimvale
