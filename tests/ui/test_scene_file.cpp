// Interface objects built from a scene file: the field names scene files use, and bindings that
// resolve to objects of the same scene.

#include "engine/assets/SceneLoader.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FixedJoystick.h"
#include "engine/ui/Label.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextMesh.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/VideoPlayer.h"
#include "tests/ui/UIFixture.h"

namespace bvtest {
namespace {

using bv::GameObject;
using Calls = std::vector<std::string>;

// Builds scenes from inline JSON into the active scene and checks what reached the components. One
// large scene holds controls whose bindings and graphics name other objects by path; after a frame
// the test taps a button and reads fields back. The other test feeds in scenes with one wrong word
// each and expects the build to return false and leave a log line. Text that is not valid JSON
// does not get as far as the loader, because parse throws first.
class SceneFile : public UIFixture {
protected:
    bool build(const char* text) {
        return bv::SceneLoader::buildFromJson(*engine.scenes().activeScene(),
                                              nlohmann::json::parse(text), "inline");
    }
};

TEST_F(SceneFile, ControlsAndTheirBindingsComeFromTheFile) {
    // Paths reach ahead as well as back: the toggle names Check and the slider names Fill, both
    // children listed after the component that refers to them. Such a path can be resolved only
    // once the child exists.
    ASSERT_TRUE(build(R"({"objects": [
      {"name": "Menu", "components": [{"type": "BindingProbe"}]},
      {"name": "Canvas", "components": [
         {"type": "Canvas", "referenceWidth": 640, "referenceHeight": 360, "match": 1,
          "sortOrder": 3}],
       "children": [
        {"name": "GoAR", "components": [
          {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
           "position": [0, 0], "size": [100, 50]},
          {"type": "Image", "color": [0.2, 0.4, 0.8, 1], "raycastTarget": true},
          {"type": "Button", "transition": "tint", "pressedColor": [0.5, 0.5, 0.5, 1],
           "onClick": [{"target": "Menu", "operation": "Clicked"},
                       {"target": "Menu", "component": "BindingProbe", "operation": "SetIndex",
                        "argument": 1}]},
          {"type": "HitArea"}],
         "children": [{"name": "Label", "components": [
           {"type": "UIRect"},
           {"type": "Label", "text": "  Capture Dinos", "fontSize": 23, "color": [1, 1, 1],
            "maxWidth": 90, "alignment": "left", "verticalAlignment": "top",
            "language": "Thai"}]}]},
        {"name": "Text", "components": [
          {"type": "UIRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
           "size": [200, 40]},
          {"type": "Image"},
          {"type": "Dropdown", "options": ["Korean", "English"], "value": 1,
           "onValueChanged": [{"target": "Menu", "operation": "SetIndex"}]}]},
        {"name": "BGM", "components": [
          {"type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
           "size": [50, 50]},
          {"type": "Image"},
          {"type": "Toggle", "isOn": false, "graphic": "Canvas/BGM/Check",
           "onValueChanged": [{"target": "Menu", "operation": "SetFlag"}]}],
         "children": [{"name": "Check", "components": [{"type": "Image"}]}]},
        {"name": "Zoom", "components": [
          {"type": "UIRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
           "size": [200, 30]},
          {"type": "Slider", "minValue": 0.5, "maxValue": 2.5, "value": 1.5,
           "interactable": false, "fillRect": "Canvas/Zoom/Fill"}],
         "children": [{"name": "Fill", "components": [{"type": "UIRect"}, {"type": "Image"}]}]},
        {"name": "Fixed Joystick", "components": [
          {"type": "UIRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "size": [80, 80]},
          {"type": "Image", "sprite": null},
          {"type": "FixedJoystick", "handleRange": 0.8, "deadZone": 0.1}]}]},
      {"name": "Sign", "components": [
        {"type": "TextMesh", "text": "Hello", "fontSize": 40, "characterSize": 0.02,
         "maxWidth": 300, "billboard": true}]},
      {"name": "Tutorial", "components": [
        {"type": "VideoPlayer", "file": "MovieSamples/Demo.mp4", "cancelOnTouch": true}]}]})"))
        << log.lines().back();
    // A frame passes before the tap and the field checks, so the values from the file must also
    // survive the components' first update.
    frame();

    auto* probe = GameObject::find("Menu")->getComponent<BindingProbe>();
    // The canvas reference equals the 640x360 screen, so its units are pixels and this is the
    // middle of the 100x50 button. The label fills the button by default, and the tap must still
    // reach the button.
    tap({50, 25});
    // Both bindings run in file order, one with its component left out and one naming it. The
    // exact list also shows that loading the dropdown's value and the toggle's state ran none of
    // their onValueChanged bindings.
    EXPECT_EQ(probe->calls, (Calls{"clicked", "index 1"}));

    auto* label = GameObject::find("Canvas/GoAR/Label")->getComponent<bv::Label>();
    // The leading spaces belong to the text and must not be trimmed.
    EXPECT_EQ(label->text, "  Capture Dinos");
    EXPECT_EQ(label->alignment, bv::TextAlignment::Left);
    EXPECT_EQ(label->verticalAlignment, bv::VerticalAlignment::Top);
    EXPECT_EQ(label->language, bv::TextLanguage::Thai);
    EXPECT_EQ(label->maxWidth, 90);
    EXPECT_EQ(GameObject::find("Canvas")->getComponent<bv::Canvas>()->sortOrder, 3);

    auto* dropdown = GameObject::find("Canvas/Text")->getComponent<bv::Dropdown>();
    EXPECT_EQ(dropdown->options, (std::vector<std::string>{"Korean", "English"}));
    EXPECT_EQ(dropdown->value, 1);
    auto* toggle = GameObject::find("Canvas/BGM")->getComponent<bv::Toggle>();
    EXPECT_FALSE(toggle->isOn);
    // The toggle was loaded as off, and that alone must disable the image its graphic path names;
    // no tap on the toggle is needed.
    EXPECT_FALSE(GameObject::find("Canvas/BGM/Check")->getComponent<bv::UIImage>()->enabled());
    auto* slider = GameObject::find("Canvas/Zoom")->getComponent<bv::Slider>();
    // The slider turns its value into the fill's right anchor: (1.5 - 0.5) / (2.5 - 0.5) = 0.5. It
    // does so even though interactable is false.
    EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.x, 0.5f);
    EXPECT_FALSE(slider->interactable);
    auto* stick = GameObject::find("Canvas/Fixed Joystick")->getComponent<bv::FixedJoystick>();
    EXPECT_FLOAT_EQ(stick->deadZone, 0.1f);
    auto* sign = GameObject::find("Sign")->getComponent<bv::TextMesh>();
    EXPECT_TRUE(sign->billboard);
    EXPECT_FLOAT_EQ(sign->maxWidth, 300);
    // Compares the path as the scene gives it; this test does not play the video.
    EXPECT_EQ(GameObject::find("Tutorial")->getComponent<bv::VideoPlayer>()->file,
              "MovieSamples/Demo.mp4");
}

TEST_F(SceneFile, AMisspelledFieldOrBindingStopsTheSceneWithALine) {
    // "centre" is not an accepted value, and the build must refuse it rather than fall back to
    // some default alignment.
    EXPECT_FALSE(build(R"({"objects": [{"name": "Canvas", "components": [
        {"type": "Label", "alignment": "centre"}]}]})"));
    // The line lists the accepted words, so whoever edits the scene can correct the spelling from
    // the log alone.
    EXPECT_TRUE(log.containsSubstring("\"left\", \"center\" or \"right\""));
    // This time the path in the binding matches no object. The log still holds the first failure,
    // so the check after it looks for words that belong to this one.
    EXPECT_FALSE(build(R"({"objects": [{"name": "Canvas", "components": [
        {"type": "Button", "onClick": [{"target": "Nowhere", "operation": "Clicked"}]}]}]})"));
    EXPECT_TRUE(log.containsSubstring("no object at path \"Nowhere\""));
}

} // namespace
} // namespace bvtest
