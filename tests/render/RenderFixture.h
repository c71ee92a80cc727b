/*
 * Renders small scenes off screen so tests can compare single pixels. Setup resets the shared
 * render settings, creates the engine and scene, then tries to create the renderer and skips the
 * test if that fails. Helpers add cameras, flat-coloured materials and mesh objects, and one call
 * runs a frame and reads it back. Pixels are addressed from the bottom-left, so they compare
 * directly with projected screen points.
 */
#pragma once
// A headless engine with the renderer installed and one open scene; skips when this machine
// has no surfaceless OpenGL.

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/image/Image.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"

namespace bvtest {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Lets gtest print the colours when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// within `tol` on every channel
inline bool near(Rgb a, Rgb b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

class RenderTest : public ::testing::Test {
protected:
    static constexpr int Width = 160, Height = 120;

    void SetUp() override {
        bv::RenderSettings::reset();
        engine_ = std::make_unique<bv::Engine>();
        engine_->scenes().createScene("Test");
        std::unique_ptr<bv::RenderSystem> rs;
        {
            // Keeps the log lines of a failed creation out of the test output; the capture ends
            // with this block, before the skip is reported.
            bv::LogCapture quiet;
            bv::RenderConfig config;
            config.width = Width;
            config.height = Height;
            config.headless = true;
            rs = bv::RenderSystem::create(config);
        }
        // Returns from setup with render_ still null. gtest then leaves out the test body but
        // still runs TearDown, which does not touch render_.
        if (!rs)
            GTEST_SKIP() << "no headless OpenGL (EGL surfaceless) on this machine";
        render_ = engine_->addSubsystem(std::move(rs));
    }

    void TearDown() override {
        // The engine goes first, so that settings changed by components on their way out are reset
        // as well.
        engine_.reset();
        bv::RenderSettings::reset();
    }

    // A camera at `position` looking along +Z, clearing to black.
    bv::Camera* addCamera(bv::Vec3 position = {0, 0, -5}, const char* name = "Main Camera") {
        auto* obj = bv::GameObject::create(name);
        obj->setTag("MainCamera");
        obj->transform().setPosition(position);
        auto* cam = obj->addComponent<bv::Camera>();
        // A solid black background makes every pixel that no object covers predictable.
        cam->clearFlags = bv::CameraClearFlags::SolidColor;
        cam->backgroundColor = bv::Color::black();
        return cam;
    }

    static std::shared_ptr<bv::Material> colorMaterial(bv::Color c) {
        auto m = bv::Material::create("Unlit/Color");
        m->color = c;
        return m;
    }

    bv::MeshRenderer* addObject(const char* name, std::shared_ptr<bv::Mesh> mesh,
                                std::shared_ptr<bv::Material> material, bv::Vec3 position = {}) {
        auto* obj = bv::GameObject::create(name);
        obj->transform().setPosition(position);
        auto* r = obj->addComponent<bv::MeshRenderer>();
        r->mesh = std::move(mesh);
        r->materials = {std::move(material)};
        return r;
    }

    // One frame through the engine loop, then the picture (upright).
    bv::Image frame() {
        engine_->step();
        bv::Image img;
        // Reports a failed read but does not stop the test; the image is returned either way.
        EXPECT_TRUE(render_->readScreenImage(img));
        return img;
    }

    // x, y in pixels from the bottom-left, like screen points.
    static Rgb at(const bv::Image& img, int x, int y) {
        // Image rows count from the top, so y = 0 reads the last row, 119 of 120. The point must
        // lie inside the image.
        const uint8_t* p = img.pixel(x, img.height - 1 - y);
        return {p[0], p[1], p[2]};
    }

    std::unique_ptr<bv::Engine> engine_;
    // Borrowed from the engine, which owns the renderer; not to be used after engine_ is reset.
    bv::RenderSystem* render_ = nullptr;
};

} // namespace bvtest
