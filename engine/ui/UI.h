#pragma once
// What app code asks the interface: whether the pointer is over it, where an element is, and
// the text service labels draw with.
//
// The text engine is process-wide and made on first use (opening the system fonts is the slow
// part, so every engine of a test program shares it). Labels whose language is Unspecified take
// the default language, which the app sets from its caption language.

#include <memory>

#include "engine/core/Math.h"
#include "engine/text/TextLanguage.h"

namespace bv {

class GameObject;
class TextEngine;

class UI {
public:
    // Whether a finger that is down (or, with none down, the mouse) is over a pressable element,
    // or a press that began on one is still held, or a full-screen video takes the input.
    // Decided at the start of the frame, before clicks run, so a button that hides itself on
    // click still counts for the tap that pressed it. False without a UISystem.
    static bool isPointerOverUI();
    static bool isPointerOverUI(int fingerId);

    // The element's rectangle on screen (pixels, origin bottom-left) from the latest layout;
    // false when the object is not on an active canvas.
    static bool screenRect(const GameObject& obj, Rect& out);
    // Screen pixels per reference pixel inside the element (its canvas's scale times the
    // transforms' scales); (1, 1) when it is not laid out.
    static Vec2 unitScale(const GameObject& obj);

    // The screen size the interface lays out for (the renderer keeps it current).
    static Vec2 screenSize();

    static TextEngine& text();
    // Replaces the shared text engine (tests: no fonts, own fonts); null brings back the system
    // one. Labels lay out again with the new engine.
    static void setTextEngine(std::unique_ptr<TextEngine> engine);
    // Bumps when the text engine is replaced; cached layouts compare it.
    static unsigned textGeneration();

    static TextLanguage defaultLanguage();
    static void setDefaultLanguage(TextLanguage language);
};

} // namespace bv
