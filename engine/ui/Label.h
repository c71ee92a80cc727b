#pragma once
// A line or block of text on a canvas, shaped by the text engine in every caption language.
// Supports the color mark-up "[rrggbb]text[-]" (item numbers in red: "[ff0000]1.[-]") and wraps
// at maxWidth reference pixels when it is above zero. The text block is placed inside the
// element's rectangle by `alignment` and `verticalAlignment`; it may overflow the rectangle.
//
// Text that no font can draw is left blank (the text engine logs which characters); a label
// with no fonts at all draws nothing. Layouts are cached until the text or style changes.
// Labels do not take presses unless raycastTarget is set.

#include <string>

#include "engine/text/TextLayout.h"
#include "engine/ui/Graphic.h"

namespace bv {

enum class TextAlignment { Left, Center, Right };
enum class VerticalAlignment { Top, Middle, Bottom };

class Label : public Graphic {
public:
    Label() { raycastTarget = false; }

    std::string text;
    float fontSize = 32; // reference pixels
    float maxWidth = 0;  // reference pixels; 0: no wrapping
    TextAlignment alignment = TextAlignment::Center;
    VerticalAlignment verticalAlignment = VerticalAlignment::Middle;
    TextLanguage language = TextLanguage::Unspecified; // Unspecified: UI::defaultLanguage()
    float lineSpacing = 0;                             // extra reference pixels between lines
    bool colorTags = true;                             // false: "[rrggbb]" is shown as written

    void setText(std::string t) { text = std::move(t); }
    const std::string& getText() const { return text; }
    void setFontSize(float size) { fontSize = size; }

    // The size of the text block in reference pixels (widest line, all lines).
    Vec2 printedSize();
    int lineCount();

    // The layout in screen pixels for a canvas scale (x: widths, y: sizes); cached.
    const TextLayout& layoutAt(Vec2 scale);

    void draw(SpriteBatch& batch, UIRenderer& renderer, const UIElement& element) override;

private:
    struct Key {
        std::string text;
        int pixelSize = 0;
        float maxWidth = 0, lineSpacing = 0;
        TextAlignment alignment = TextAlignment::Center;
        TextLanguage language = TextLanguage::Unspecified;
        TextColor color;
        bool colorTags = true;
        unsigned generation = 0;
        bool measured = false;
        bool operator==(const Key&) const = default;
    };
    Key keyFor(Vec2 scale, bool measured) const;
    TextStyle styleOf(const Key& key) const;

    Key layoutKey_, measureKey_;
    bool hasLayout_ = false, hasMeasure_ = false;
    TextLayout layout_, measure_;
};

// Same as registerUiTypes(); kept for callers that registered only labels.
void registerLabelType();

} // namespace bv
