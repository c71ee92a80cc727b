#pragma once
// Places a piece of the menu for the screen's shape: one position and scale on a screen wider
// than tall, another on a portrait one. On an interface element the position is its UIRect's
// anchored position (x, y); on a 3D object the transform's local position. Follows a change of
// the screen's shape in the next frame. An interface element of fixed size that would be wider
// than its canvas (a 4:3 or narrower screen) is shrunk further so that it stays on the screen.

#include "engine/core/Component.h"

namespace brimvale {

class ScreenFit : public bv::Component {
public:
    bv::Vec3 landscapePosition{0, 0, 0};
    bv::Vec3 portraitPosition{0, 0, 0};
    float landscapeScale = 1;
    float portraitScale = 1;
    float screenMargin = 0.98f; // of the canvas's width, at most, for an element shrunk to fit

    void start() override { fit(); }
    void update() override { fit(); }

private:
    void fit();
};

} // namespace brimvale
