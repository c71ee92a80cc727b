#pragma once
// A label in the 3D scene: the text laid out like a Label and drawn as a flat quad of glyphs at
// its object (facing along the object's -Z, so a camera looking along +Z reads it), or turned to
// face the camera with `billboard`. One layout pixel is `characterSize` world units; maxWidth
// wraps in layout pixels.
//
// It is drawn in the interface's pass, projected through `camera` (the main camera when null),
// over the 3D view and below the canvases: it is not hidden by the scene's geometry.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/InstanceList.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Label.h"

namespace bv {

class Camera;
class SpriteBatch;
class UIRenderer;

class TextMesh : public Component {
public:
    std::string text;
    int fontSize = 32;           // pixels the glyphs are rasterised at
    float characterSize = 0.01f; // world units per layout pixel
    Color color = Color::white();
    float maxWidth = 0;                              // layout pixels; 0: no wrapping
    TextAlignment alignment = TextAlignment::Center; // about the object's position
    VerticalAlignment anchor = VerticalAlignment::Middle;
    TextLanguage language = TextLanguage::Unspecified;
    bool billboard = false;
    Camera* camera = nullptr;

    void setText(std::string t) { text = std::move(t); }
    const std::string& getText() const { return text; }

    // Size of the text in layout pixels.
    Vec2 printedSize();
    const TextLayout& layout();

    void onEnable() override;
    void onDisable() override;
    static const std::vector<TextMesh*>& all() { return InstanceList<TextMesh>::all(); }

    void draw(SpriteBatch& batch, UIRenderer& renderer);

private:
    TextLayout layout_;
    std::string laidOutText_;
    TextStyle laidOutStyle_;
    unsigned generation_ = 0;
    bool hasLayout_ = false;
};

} // namespace bv
