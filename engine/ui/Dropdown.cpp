/*
 * Keeps a chosen index within the options and builds the pop-up list from ordinary UI objects. A
 * click toggles between show() and hide(). The list's background and its options carry an Item
 * pointing back to the dropdown, whose click goes through setValue() for an option and then
 * hide(). list_ is the one record of the open list, so whatever closes it has to go through
 * hide().
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/tween/LiveObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"

namespace bv {

// Empty options give 0, since std::clamp needs an upper bound no lower than 0 here; callers must
// still check for empty before indexing.
int Dropdown::clamped(int index) const {
    if (options.empty())
        return 0;
    return std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

Label* Dropdown::caption() {
    if (captionText)
        return captionText;
    for (Transform* t : transform().children())
        if (Label* l = t->gameObject().getComponentInChildren<Label>(true))
            return l;
    return nullptr;
}

void Dropdown::refreshCaption() {
    // options and value are public and may have changed separately, so value is clamped again
    // before it indexes options.
    value = clamped(value);
    if (Label* l = caption()) {
        l->setText(options.empty() ? std::string() : options[value]);
        if (value >= 0 && value < static_cast<int>(optionLanguages.size()))
            l->language = optionLanguages[static_cast<size_t>(value)];
    }
}

void Dropdown::setValueWithoutNotify(int index) {
    value = clamped(index);
    refreshCaption();
}

void Dropdown::setValue(int index) {
    // The comparison uses the clamped index: with three options and value 2, setValue(9) yields 2
    // again and notifies nobody.
    const int v = clamped(index);
    if (v == value) {
        refreshCaption();
        return;
    }
    // Value and caption change first, so bindings and subscribers already read the new state.
    setValueWithoutNotify(v);
    callAll(onValueChanged, &gameObject(), Value{v});
    valueChanged(v);
}

// A shorter list can pull value down to its last option without notifying. A list that is already
// open keeps its old items.
void Dropdown::setOptions(std::vector<std::string> texts) {
    options = std::move(texts);
    refreshCaption();
}

void Dropdown::onPointerClick(const PointerEvent&) {
    if (!interactable)
        return;
    if (isExpanded())
        hide();
    else
        show();
}

void Dropdown::onDisable() {
    // The base call clears the press count. The list hangs under the canvas, not under this
    // object, so it has to be closed here.
    Selectable::onDisable();
    hide();
}

void Dropdown::hide() {
    // The list can be destroyed along with its canvas, so the pointer is tested before use.
    if (list_ && isLiveObject(list_))
        GameObject::destroy(list_);
    list_ = nullptr;
}

void Dropdown::show() {
    // A repeated show() replaces the open list instead of losing track of it.
    hide();
    Canvas* canvas = Canvas::rootOf(gameObject());
    Rect own;
    if (!canvas || options.empty() || !UI::screenRect(gameObject(), own))
        return;
    const float s = canvas->scaleFactor();
    const Vec2 canvasSize = canvas->size();
    // screenRect works in screen pixels; dividing by the scale gives the reference pixels the list
    // is placed in.
    const Rect r{own.x / s, own.y / s, own.width / s, own.height / s};
    const float itemHeight = listItemHeight > 0 ? listItemHeight : r.height > 0 ? r.height : 30;
    const float listHeight = itemHeight * static_cast<float>(options.size());
    // y grows upward, so r.y is the control's bottom edge. With r.y 100, height 30 and a canvas
    // 720 high, a 90 high list opens below with its top at 100; a 150 high one would reach -50, so
    // it opens above with its top at 280.
    const bool fitsBelow = r.y - listHeight >= 0;
    const bool fitsAbove = r.y + r.height + listHeight <= canvasSize.y;
    const bool below = fitsBelow || !fitsAbove;
    // a list too long for either side is kept on the canvas, over the control
    float top = below ? r.y : r.y + r.height + listHeight;
    // The top starts at the control's upper edge and rises until the list's bottom reaches 0: a
    // 400 high list over an edge at 330 gets top 400. std::min keeps the lower bound from passing
    // the upper one when the list is taller than the canvas.
    if (!fitsBelow && !fitsAbove)
        top = std::clamp(r.y + r.height, std::min(listHeight, canvasSize.y), canvasSize.y);

    Label* captionLabel = caption();
    auto addItem = [&](GameObject* obj, int index) {
        auto* item = obj->addComponent<Item>();
        item->owner = this;
        item->ownerObject = &gameObject();
        item->index = index;
    };

    list_ = GameObject::create("Dropdown List", &canvas->transform());
    list_->addComponent<UIRect>();
    list_->addComponent<UIImage>()->color = Color::clear(); // catches clicks outside the list
    addItem(list_, -1);

    GameObject* panel = GameObject::create("Panel", &list_->transform());
    auto* panelRect = panel->addComponent<UIRect>();
    panelRect->anchorMin = panelRect->anchorMax = {0, 0};
    panelRect->pivot = {0, 1};
    panelRect->position = {r.x, top};
    panelRect->size = {r.width, listHeight};
    panel->addComponent<UIImage>()->color = listColor;

    for (int i = 0; i < static_cast<int>(options.size()); ++i) {
        GameObject* itemObj = GameObject::create("Item " + std::to_string(i), &panel->transform());
        auto* itemRect = itemObj->addComponent<UIRect>();
        itemRect->anchorMin = {0, 1};
        itemRect->anchorMax = {1, 1};
        itemRect->pivot = {0.5f, 1};
        // Items stack down from the panel's top: at itemHeight 30, item 2 sits at -60. The anchors
        // span the panel's width, so the size adds none.
        itemRect->position = {0, -itemHeight * static_cast<float>(i)};
        itemRect->size = {0, itemHeight};
        itemObj->addComponent<UIImage>()->color = i == value ? selectedItemColor : Color::clear();
        addItem(itemObj, i);

        GameObject* textObj = GameObject::create("Label", &itemObj->transform());
        textObj->addComponent<UIRect>();
        auto* text = textObj->addComponent<Label>();
        text->text = options[i];
        text->color = itemTextColor;
        if (captionLabel) {
            text->fontSize = captionLabel->fontSize;
            text->alignment = captionLabel->alignment;
            text->language = captionLabel->language;
        }
        if (i < static_cast<int>(optionLanguages.size()))
            text->language = optionLanguages[static_cast<size_t>(i)];
    }
}

void Dropdown::Item::onPointerClick(const PointerEvent&) {
    // The list is not a child of the control, so the control may be gone by now; owner is used
    // only once its object is known to be live.
    if (!isLiveObject(ownerObject) || !owner)
        return;
    // Copied to a local because setValue() can run a binding that closes the list, and this Item
    // with it, before hide() is reached.
    Dropdown* d = owner;
    if (index >= 0)
        d->setValue(index);
    d->hide();
}

} // namespace bv
