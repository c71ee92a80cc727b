#pragma once
// The size of the screen in pixels (origin bottom-left). The renderer keeps it current; without
// a renderer it keeps the last size set (1280 x 720 at first), so camera maths works in tests.

namespace bv {

class Screen {
public:
    static int width() { return width_; }
    static int height() { return height_; }
    static void setSize(int width, int height) {
        width_ = width > 0 ? width : 1;
        height_ = height > 0 ? height : 1;
    }

private:
    static inline int width_ = 1280;
    static inline int height_ = 720;
};

} // namespace bv
