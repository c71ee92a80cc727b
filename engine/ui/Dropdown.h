#pragma once
// A choice among texts: a click opens the list of options below the control (above it when
// there is no room), a click on an option chooses it and closes the list, a click anywhere
// else closes it; a list too long for the room on either side is kept on the canvas. Choosing
// calls the bindings with the option's index (bindings without a
// constant argument receive the int), then `valueChanged`; choosing the current option again
// notifies nothing. `captionText` (the first Label under the control when null) shows the
// chosen option.
//
// The open list is built as objects named "Dropdown List" at the end of the root canvas, so it
// draws over that canvas; it goes away when the control is disabled.

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/text/TextLanguage.h"
#include "engine/tween/OperationCall.h"
#include "engine/ui/Selectable.h"

namespace bv {

class Label;

class Dropdown : public Selectable {
public:
    std::vector<std::string> options;
    int value = 0;
    Label* captionText = nullptr;
    Color listColor{1, 1, 1, 1};
    Color itemTextColor{0.1f, 0.1f, 0.1f, 1};
    Color selectedItemColor{0.8f, 0.88f, 1, 1};
    // The language each option is written in (a list of languages shows each in its own
    // script); options beyond the list take the caption's language.
    std::vector<TextLanguage> optionLanguages;
    float listItemHeight =
        0; // reference pixels per option of the open list; 0: the control's height
    std::vector<OperationCall> onValueChanged;
    Event<int> valueChanged;

    // Out-of-range values are clamped to the options; notifies when the value changes.
    void setValue(int index);
    void setValueWithoutNotify(int index);
    int getValue() const { return value; }
    void setOptions(std::vector<std::string> texts);

    bool isExpanded() const { return list_ != nullptr; }
    void show();
    void hide();

    void start() override { refreshCaption(); }
    void onDisable() override;
    void onPointerClick(const PointerEvent&) override;

    // An option of the open list (index >= 0) or the blocker behind it (-1).
    class Item : public Component {
    public:
        Dropdown* owner = nullptr;
        GameObject* ownerObject = nullptr;
        int index = -1;
        void onPointerClick(const PointerEvent&) override;
    };

private:
    int clamped(int index) const;
    void refreshCaption();
    Label* caption();

    GameObject* list_ = nullptr;
};

} // namespace bv
