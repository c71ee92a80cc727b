#pragma once
// A line or block of text on a canvas (or in the 3D scene as a text mesh). Supports the color
// mark-up "[rrggbb]text[-]" and wraps at maxWidth pixels when it is above zero.

#include <string>

#include "engine/core/Component.h"

namespace bv {

enum class TextAlignment { Left, Center, Right };

class Label : public Component {
public:
    std::string text;
    float fontSize = 32;
    Color color = Color::white();
    float maxWidth = 0;        // pixels; 0: no wrapping
    TextAlignment alignment = TextAlignment::Center;

    void setText(std::string t) { text = std::move(t); }
    const std::string& getText() const { return text; }
};

void registerLabelType();

} // namespace bv
