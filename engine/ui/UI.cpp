/*
 * Answers questions about the interface by asking the current UISystem, and holds the text engine
 * and default language shared by the whole process. Element queries go through elementOf, which
 * uses the system's layout or builds a temporary one. Without a system the pointer queries answer
 * false.
 */
#include "engine/ui/UI.h"

#include <cmath>

#include "engine/render/Screen.h"
#include "engine/text/TextEngine.h"
#include "engine/ui/UISystem.h"

namespace bv {
namespace {

struct TextState {
    std::unique_ptr<TextEngine> engine;
    unsigned generation = 1;
    TextLanguage defaultLanguage = TextLanguage::Unspecified;
};

// A function-local static, so the state is constructed on first use, whatever the order of static
// initialisation elsewhere.
TextState& textState() {
    static TextState state;
    return state;
}

// Copies the element out because the layout built below is gone on return. That path lays out
// every active canvas on each call, so it is costly in a loop.
bool elementOf(const GameObject& obj, UIElement& out) {
    if (UISystem* ui = UISystem::current()) {
        if (const UIElement* e = ui->layout().find(&obj)) {
            out = *e;
            return true;
        }
        return false;
    }
    // no interface system: lay out on demand (tools and tests)
    UILayout layout;
    layout.build(UI::screenSize());
    if (const UIElement* e = layout.find(&obj)) {
        out = *e;
        return true;
    }
    return false;
}

} // namespace

bool UI::isPointerOverUI() {
    UISystem* ui = UISystem::current();
    return ui && ui->isPointerOverUI();
}

bool UI::isPointerOverUI(int fingerId) {
    UISystem* ui = UISystem::current();
    return ui && ui->isPointerOverUI(fingerId);
}

bool UI::screenRect(const GameObject& obj, Rect& out) {
    UIElement e;
    if (!elementOf(obj, e)) {
        out = {};
        return false;
    }
    out = e.screen;
    return true;
}

Vec2 UI::unitScale(const GameObject& obj) {
    UIElement e;
    if (!elementOf(obj, e))
        return {1, 1};
    // A mirrored element has a negative scale, so the magnitude is returned; zero becomes 1, so
    // callers can divide by the result.
    return {e.scale.x != 0 ? std::abs(e.scale.x) : 1, e.scale.y != 0 ? std::abs(e.scale.y) : 1};
}

Vec2 UI::screenSize() {
    return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

TextEngine& UI::text() {
    TextState& s = textState();
    if (!s.engine)
        s.engine = std::make_unique<TextEngine>();
    return *s.engine;
}

void UI::setTextEngine(std::unique_ptr<TextEngine> engine) {
    TextState& s = textState();
    s.engine = std::move(engine);
    // Bumped for a null engine too: text() then creates a new one, and layouts made with the old
    // one must be redone.
    ++s.generation;
}

unsigned UI::textGeneration() {
    return textState().generation;
}

TextLanguage UI::defaultLanguage() {
    return textState().defaultLanguage;
}

// Does not bump the generation; TextMesh notices the change because the resolved language is part
// of the style it compares.
void UI::setDefaultLanguage(TextLanguage language) {
    textState().defaultLanguage = language;
}

} // namespace bv
