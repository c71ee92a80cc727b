#pragma once
// The interface fixture with a headless renderer; tests skip where no GL context can be made.

#include "engine/image/Image.h"
#include "engine/render/RenderSystem.h"
#include "tests/ui/UIFixture.h"

namespace bvtest {

class RenderFixture : public UIFixture {
protected:
    void SetUp() override {
        auto rs = bv::RenderSystem::create({.width = Width, .height = Height, .headless = true});
        if (!rs)
            GTEST_SKIP() << "no GL context: " << (log.lines().empty() ? "" : log.lines().back());
        renderer = engine.addSubsystem(std::move(rs));
    }

    bv::Image screenshot() {
        bv::Image image;
        EXPECT_TRUE(renderer && renderer->readScreenImage(image));
        return image;
    }

    bv::RenderSystem* renderer = nullptr;
};

// How many pixels of a region are close to a color.
inline int countNear(const bv::Image& image, bv::Rect area, int r, int g, int b, int tolerance) {
    int n = 0;
    for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y)
        for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height)
                continue;
            const uint8_t* p = image.pixel(x, y);
            if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
                std::abs(p[2] - b) <= tolerance)
                ++n;
        }
    return n;
}

} // namespace bvtest
