#pragma once
// An engine with input and the interface on a 640 x 360 screen, a scene to build canvases in,
// a component whose operations record what bindings pass them, and finger helpers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Screen.h"
#include "engine/tween/TweenTypes.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITypes.h"

namespace bvtest {

class BindingProbe : public bv::Component {
public:
    std::vector<std::string> calls;
    void clicked() { calls.push_back("clicked"); }
    void setIndex(int i) { calls.push_back("index " + std::to_string(i)); }
    void setFlag(bool b) { calls.push_back(b ? "flag on" : "flag off"); }
    void setLevel(float f) {
        calls.push_back("level " + std::to_string(static_cast<int>(f * 100)));
    }
};

class UIFixture : public ::testing::Test {
protected:
    static constexpr int Width = 640, Height = 360;

    UIFixture() : engine(bv::EngineConfig{.fixedFrameTime = true, .frameTime = 1.0f / 16}) {
        bv::Screen::setSize(Width, Height);
        bv::registerUiTypes();
        bv::registerTweenTypes();
        bv::TypeRegistry::instance()
            .add<BindingProbe>("BindingProbe")
            .op("Clicked", &BindingProbe::clicked)
            .op("SetIndex", &BindingProbe::setIndex)
            .op("SetFlag", &BindingProbe::setFlag)
            .op("SetLevel", &BindingProbe::setLevel);
        engine.addSubsystem(std::make_unique<bv::InputSystem>(
            bv::InputConfig{.devices = false, .screenWidth = Width, .screenHeight = Height}));
        ui = engine.addSubsystem(std::make_unique<bv::UISystem>());
        engine.scenes().createScene("ui test");
    }

    // A canvas whose reference size is the screen's, so reference pixels are screen pixels.
    bv::GameObject* canvas(int sortOrder = 0) {
        bv::GameObject* obj = bv::GameObject::create("Canvas");
        auto* c = obj->addComponent<bv::Canvas>();
        c->referenceWidth = Width;
        c->referenceHeight = Height;
        c->sortOrder = sortOrder;
        return obj;
    }

    // An element of a fixed size whose bottom-left corner is at `corner` in its parent.
    bv::GameObject* element(bv::GameObject* parent, const std::string& name, bv::Vec2 corner,
                            bv::Vec2 size) {
        bv::GameObject* obj = bv::GameObject::create(name, &parent->transform());
        auto* r = obj->addComponent<bv::UIRect>();
        r->anchorMin = r->anchorMax = {0, 0};
        r->pivot = {0, 0};
        r->position = corner;
        r->size = size;
        return obj;
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine.step();
    }
    void tap(bv::Vec2 at, int finger = 0) {
        bv::Input::injectTouchDown(finger, at);
        frame();
        bv::Input::injectTouchUp(finger);
        frame(2);
    }

    bv::LogCapture log;
    bv::Engine engine;
    bv::UISystem* ui = nullptr;
};

} // namespace bvtest
