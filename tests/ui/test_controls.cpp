// Toggles, dropdowns and sliders pass their values to the operations bound to them.

#include "engine/ui/Dropdown.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIImage.h"
#include "tests/ui/UIFixture.h"

namespace bvtest {
namespace {

using bv::GameObject;
using Calls = std::vector<std::string>;

// Builds controls on a canvas, works them with injected touches and checks which operations they
// called. The constructor makes the canvas and one BindingProbe; a test binds a control to it with
// bound(), and a touch then travels through the control and its onValueChanged list to
// probe->calls. That list keeps growing during a test, so a test either clears it or compares it
// with everything so far.
class Controls : public UIFixture {
protected:
    Controls() {
        root = canvas();
        probe = GameObject::create("Probe")->addComponent<BindingProbe>();
    }
    // The empty argument lets the control pass its own value; a test that sets one gets that
    // constant passed instead.
    bv::OperationCall bound(const char* operation) const {
        return {&probe->gameObject(), operation, {}, "BindingProbe"};
    }

    GameObject* root = nullptr;
    BindingProbe* probe = nullptr;
};

TEST_F(Controls, ADropdownChangeCallsItsBoundOperationWithTheIndex) {
    GameObject* obj = element(root, "Text", {100, 200}, {200, 40});
    obj->addComponent<bv::UIImage>();
    auto* d = obj->addComponent<bv::Dropdown>();
    d->options = {"한국어", "English", "中文(简体)"};
    d->onValueChanged.push_back(bound("SetIndex"));
    GameObject* caption = bv::GameObject::create("Label", &obj->transform());
    caption->addComponent<bv::UIRect>();
    auto* captionLabel = caption->addComponent<bv::Label>();
    // The first frame fills the caption from the current option. It is not a change of value, so
    // it adds no call, as the list checked below shows.
    frame();
    EXPECT_EQ(captionLabel->text, "한국어");

    // The middle of the control, which spans 100 to 300 across and 200 to 240 up.
    tap({200, 220});
    ASSERT_TRUE(d->isExpanded());
    // the list opens below the control, one 40-pixel row per option
    tap({200, 200 - 2 * 40 - 20});
    // The tap was at y = 100, the middle of row 2, which spans 80 to 120 below the control's
    // bottom edge at 200.
    EXPECT_EQ(probe->calls, Calls{"index 2"});
    EXPECT_EQ(d->value, 2);
    EXPECT_EQ(captionLabel->text, "中文(简体)");
    EXPECT_FALSE(d->isExpanded());
    EXPECT_EQ(GameObject::find("Dropdown List"), nullptr);

    // a click beside the open list closes it and chooses nothing; the same option again is no
    // change
    tap({200, 220});
    tap({600, 30});
    EXPECT_FALSE(d->isExpanded());
    // Option 2 is already chosen, so picking it again closes the list without a second call.
    tap({200, 220});
    tap({200, 200 - 2 * 40 - 20});
    EXPECT_EQ(probe->calls, Calls{"index 2"});

    // Going back to 0 silently makes the next step a real change. From 2, the 7 clamped to 2 would
    // be the same value and call nothing.
    d->setValueWithoutNotify(0);
    d->setValue(7); // clamped to the last option
    EXPECT_EQ(probe->calls, (Calls{"index 2", "index 2"}));
}

TEST_F(Controls, ALongDropdownListStaysOnTheCanvasAndWritesEachOptionInItsLanguage) {
    // 11 rows of 30 pixels fit neither below (y 150) nor above (190 + 330 > 360)
    GameObject* obj = element(root, "Text", {100, 150}, {200, 40});
    obj->addComponent<bv::UIImage>();
    auto* d = obj->addComponent<bv::Dropdown>();
    for (int i = 0; i < 10; ++i)
        d->options.push_back("option " + std::to_string(i));
    d->options.push_back("العربية");
    d->optionLanguages = {bv::TextLanguage::Korean};
    // One language per option: Korean for the first, English filled in up to index 10, then Arabic
    // put over the last.
    d->optionLanguages.resize(11, bv::TextLanguage::English);
    d->optionLanguages[10] = bv::TextLanguage::Arabic;
    d->listItemHeight = 30;
    d->onValueChanged.push_back(bound("SetIndex"));
    GameObject* caption = bv::GameObject::create("Label", &obj->transform());
    caption->addComponent<bv::UIRect>();
    auto* captionLabel = caption->addComponent<bv::Label>();
    frame();
    tap({200, 170});
    ASSERT_TRUE(d->isExpanded());
    frame();
    // the list's top is at 330: the last row (10) spans 0..30
    for (int i : {0, 10}) {
        // Checking the first and last rows is enough: if both ends are on the screen, so are the
        // rows between them.
        GameObject* item = GameObject::find("Canvas/Dropdown List/Panel/Item " + std::to_string(i));
        ASSERT_NE(item, nullptr);
        bv::Rect r;
        ASSERT_TRUE(bv::UI::screenRect(*item, r));
        EXPECT_GE(r.y, 0) << i;
        EXPECT_LE(r.y + r.height, Height) << i;
    }
    EXPECT_EQ(GameObject::find("Canvas/Dropdown List/Panel/Item 10/Label")
                  ->getComponent<bv::Label>()
                  ->language,
              bv::TextLanguage::Arabic);
    // The middle of the last row.
    tap({200, 15});
    EXPECT_EQ(probe->calls, Calls{"index 10"});
    EXPECT_EQ(captionLabel->text, "العربية");
    EXPECT_EQ(captionLabel->language, bv::TextLanguage::Arabic)
        << "the caption takes the option's language";
}

TEST_F(Controls, TogglesAndSlidersPassTheirStateAndConstantsWin) {
    GameObject* toggleObj = element(root, "Music", {0, 0}, {50, 50});
    toggleObj->addComponent<bv::UIImage>();
    GameObject* check = element(toggleObj, "Checkmark", {10, 10}, {30, 30});
    auto* mark = check->addComponent<bv::UIImage>();
    auto* toggle = toggleObj->addComponent<bv::Toggle>();
    toggle->graphic = mark;
    toggle->onValueChanged.push_back(bound("SetFlag"));
    // A binding with its own argument ignores the toggle's state: SetIndex receives 9, not on or
    // off.
    bv::OperationCall constant = bound("SetIndex");
    constant.argument = 9;
    toggle->onValueChanged.push_back(constant);

    GameObject* sliderObj = element(root, "Zoom", {200, 0}, {200, 30});
    sliderObj->addComponent<bv::UIImage>();
    GameObject* fill = element(sliderObj, "Fill", {0, 0}, {0, 0});
    auto* slider = sliderObj->addComponent<bv::Slider>();
    // The slider sizes this rectangle through its anchors, so it can start with no size of its
    // own.
    slider->fillRect = fill->getComponent<bv::UIRect>();
    slider->onValueChanged.push_back(bound("SetLevel"));

    tap({25, 25});
    // The toggle starts on, so the first tap turns it off. The bindings run in the order they were
    // added.
    EXPECT_EQ(probe->calls, (Calls{"flag off", "index 9"}));
    EXPECT_FALSE(toggle->isOn);
    EXPECT_FALSE(mark->enabled()) << "the checkmark shows only while on";

    probe->calls.clear();
    // The slider starts at x = 200 and is 200 wide, so (350 - 200) / 200 = 0.75, which the probe
    // writes as 75.
    tap({350, 15}); // three quarters along
    EXPECT_EQ(probe->calls, Calls{"level 75"});
    EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.x, 0.75f);

    // dragging follows the finger past the end and clamps
    probe->calls.clear();
    // Pressing already sets the value: (250 - 200) / 200 = 0.25. The move to 900 would be 3.5 and
    // is clamped to 1. The frame between them lets each be handled by itself, and the release adds
    // no call.
    bv::Input::injectTouchDown(0, {250, 15});
    frame();
    bv::Input::injectTouchMove(0, {900, 15});
    frame();
    bv::Input::injectTouchUp(0);
    frame(2);
    EXPECT_EQ(probe->calls, (Calls{"level 25", "level 100"}));

    slider->interactable = false; // a progress bar: set from code only
    tap({250, 15});
    // Setting the value from code still notifies the bindings while interactable is off.
    slider->setValue(0.5f);
    EXPECT_EQ(probe->calls.back(), "level 50");
}

TEST_F(Controls, ABindingToAMissingOperationIsLogged) {
    GameObject* obj = element(root, "Music", {0, 0}, {50, 50});
    obj->addComponent<bv::UIImage>();
    auto* toggle = obj->addComponent<bv::Toggle>();
    toggle->onValueChanged.push_back(bound("NoSuchOperation"));
    tap({25, 25});
    EXPECT_TRUE(log.containsSubstring("NoSuchOperation"));
    // The failed call is only logged; the toggle has changed its state all the same.
    EXPECT_FALSE(toggle->isOn);
}

} // namespace
} // namespace bvtest
