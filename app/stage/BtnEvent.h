#pragma once
// Turns a click on its UI element into the one named click event every stage scene listens to:
// the scene controller handles all its buttons in one handler, by the clicked object's name.
// OnClicked outlives scenes; a subscriber must unsubscribe when it is disabled.

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace brimvale {

class BtnEvent : public bv::Component {
public:
    using ClickAction = std::function<void(const std::string& objName)>;

    bool btnActive = false; // set: clicks are ignored (a locked stage button)
    bool audioBtn = false;  // set: a click only plays the object's own sound source

    static bv::Event<const std::string&>::Id Subscribe(ClickAction action);
    static void Unsubscribe(bv::Event<const std::string&>::Id id);

    void onPointerClick(const bv::PointerEvent&) override { Click(); }
    // What a click does: the sound, nothing, or the named event.
    void Click();

private:
    static inline bv::Event<const std::string&> OnClicked;
};

} // namespace brimvale
