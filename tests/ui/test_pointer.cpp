// Presses, clicks and the pointer-over-interface test.

#include "engine/ui/Button.h"
#include "engine/ui/HitArea.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIImage.h"
#include "tests/ui/UIFixture.h"

namespace bvtest {
namespace {

using bv::GameObject;
using bv::Input;
using bv::Vec2;

// Drives touches through the fixture's frames and checks who receives them. A test lays out
// elements, taps a point or injects down, move and up by hand, and then reads a click counter or
// the calls recorded by a BindingProbe. UI::isPointerOverUI is read after a frame has taken in the
// touch, and it answers whether the interface owns that press. The counter hears its click as a
// plain component, with no Button on its object.
class ClickCounter : public bv::Component {
public:
    int clicks = 0;
    void onPointerClick(const bv::PointerEvent&) override { ++clicks; }
};

class Pointer : public UIFixture {
protected:
    // A button at (100, 100) size (120, 60) whose click calls BindingProbe.Clicked.
    bv::Button* button(GameObject* parent, BindingProbe* probe) {
        GameObject* obj = element(parent, "Button", {100, 100}, {120, 60});
        obj->addComponent<bv::UIImage>();
        auto* b = obj->addComponent<bv::Button>();
        // The operation is bound by its name; each click adds "clicked" to the probe's calls,
        // which the tests compare as a whole list.
        b->onClick.push_back({&probe->gameObject(), "Clicked"});
        return b;
    }
};

TEST_F(Pointer, TheTopmostElementTakesTheTapAndItsComponentsHearTheClick) {
    GameObject* root = canvas();
    GameObject* below = element(root, "Below", {0, 0}, {200, 200});
    below->addComponent<bv::UIImage>();
    auto* belowClicks = below->addComponent<ClickCounter>();
    GameObject* above = element(root, "Above", {100, 100}, {200, 200});
    above->addComponent<bv::UIImage>();
    auto* aboveClicks = above->addComponent<ClickCounter>();
    GameObject* front = canvas(5); // a later sort order draws, and takes presses, on top
    GameObject* cover = element(front, "Cover", {400, 0}, {100, 100});
    cover->addComponent<bv::UIImage>();
    auto* coverClicks = cover->addComponent<ClickCounter>();
    // Added after the cover and overlapping it at (450, 50), so the order of creation alone would
    // favour this element. The canvas sort order has to give that tap to the cover.
    element(root, "Under the cover", {380, 0}, {200, 200})->addComponent<bv::UIImage>();

    tap({150, 150});
    EXPECT_EQ(aboveClicks->clicks, 1);
    EXPECT_EQ(belowClicks->clicks, 0);
    tap({50, 50});
    EXPECT_EQ(belowClicks->clicks, 1);
    tap({450, 50});
    EXPECT_EQ(coverClicks->clicks, 1);

    Input::injectTouchDown(0, {150, 150});
    frame();
    EXPECT_TRUE(bv::UI::isPointerOverUI());
    Input::injectTouchUp(0);
    // The frame of a release can still count as the interface's, as the last test here shows, so a
    // second frame runs before the next press.
    frame(2);
    Input::injectTouchDown(0, {600, 300});
    frame();
    EXPECT_FALSE(bv::UI::isPointerOverUI());
    EXPECT_EQ(ui->objectAt({150, 150}), above);
}

TEST_F(Pointer, ADisabledHitAreaIgnoresATap) {
    GameObject* root = canvas();
    auto* probe = GameObject::create("Probe")->addComponent<BindingProbe>();
    bv::Button* b = button(root, probe);
    auto* area = b->gameObject().addComponent<bv::HitArea>();
    GameObject* icon = element(&b->gameObject(), "Icon", {10, 10}, {40, 40});
    icon->addComponent<bv::UIImage>();

    // The button spans x 100 to 220 and y 100 to 160, and the icon 110 to 150 both ways, so this
    // point hits the button alone and the next one its child.
    tap({200, 130});
    tap({125, 125}); // on the icon: the click goes to the button above it
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"clicked", "clicked"}));

    // Switching off the area must also cut the icon's route to the button, so both taps are tried
    // again.
    area->setEnabled(false);
    probe->calls.clear();
    tap({200, 130});
    tap({125, 125});
    EXPECT_TRUE(probe->calls.empty());
    Input::injectTouchDown(0, {200, 130});
    frame();
    EXPECT_FALSE(bv::UI::isPointerOverUI()) << "a disabled area is not part of the interface";
    Input::injectTouchUp(0);
    frame(2);

    area->setEnabled(true);
    b->interactable = false;
    tap({200, 130});
    EXPECT_TRUE(probe->calls.empty());
    Input::injectTouchDown(0, {200, 130});
    frame();
    EXPECT_TRUE(bv::UI::isPointerOverUI()) << "a button that is off still covers the world";
}

TEST_F(Pointer, APressReleasedElsewhereIsNoClickButHoldsTheInterface) {
    GameObject* root = canvas();
    auto* probe = GameObject::create("Probe")->addComponent<BindingProbe>();
    bv::Button* b = button(root, probe);

    Input::injectTouchDown(0, {150, 120});
    frame();
    EXPECT_TRUE(b->pressed());
    Input::injectTouchMove(0, {500, 300});
    frame();
    EXPECT_TRUE(bv::UI::isPointerOverUI()) << "a drag that began on a button is the interface's";
    Input::injectTouchUp(0);
    frame();
    EXPECT_FALSE(b->pressed());
    // One more frame gives a late click the chance to show up before the list is checked as empty.
    frame();
    EXPECT_TRUE(probe->calls.empty());
}

TEST_F(Pointer, AButtonThatHidesItselfStillCountsForItsTap) {
    GameObject* root = canvas();
    GameObject* obj = element(root, "Close", {0, 0}, {100, 100});
    obj->addComponent<bv::UIImage>();
    auto* b = obj->addComponent<bv::Button>();
    // The handler hides the very element that was pressed, so the answer below cannot come from
    // looking for an active element under the finger.
    b->clicked.subscribe([obj] { obj->setActive(false); });

    Input::injectTouchDown(0, {50, 50});
    frame();
    Input::injectTouchUp(0);
    frame(); // the click runs at the start of this frame and hides the button
    EXPECT_FALSE(obj->activeSelf());
    EXPECT_TRUE(bv::UI::isPointerOverUI()) << "the world must not also take this tap";
}

} // namespace
} // namespace bvtest
