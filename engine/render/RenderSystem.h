#pragma once
// The renderer as an engine subsystem. It opens the window (SDL2, OpenGL 3.3 core) or a headless
// context (EGL surfaceless), and in the frame's render phase draws every enabled camera (target
// textures first, then by depth), then the overlay passes (2D UI) in their order, then shows the
// frame. The frame stays readable until the next render phase: end-of-frame routines read it
// with readScreen / Texture2D::readPixels, the automation saves it with saveScreenshot.
//
// It does not pump SDL events; the input module does. One RenderSystem exists at a time.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"

struct SDL_Window;

namespace bv {

class CameraRenderer;
class GlContext;
class SpriteBatch;
class Texture2D;
struct Image;

struct RenderConfig {
    int width = 1280, height = 720; // pixels
    bool headless = false;
    std::string title = "Brimvale";
    bool vsync = true;
};

class RenderSystem : public Subsystem {
public:
    // Null (after one log line saying why) when no context can be made.
    static std::unique_ptr<RenderSystem> create(const RenderConfig& config);
    ~RenderSystem() override;

    static RenderSystem* current();

    int order() const override { return 100; } // after other subsystems' render work
    void render() override;
    // Draws and shows one frame now (what render() does), for tools and tests outside a loop.
    void renderFrame();
    // Waits until everything drawn so far is on its targets (benchmarks time whole frames).
    void finish();

    int width() const { return width_; }
    int height() const { return height_; }
    bool headless() const { return headless_; }
    // Headless: the new screen size. Window: resizes the window (its size wins afterwards).
    void setScreenSize(int width, int height);
    SDL_Window* window() const;
    std::string rendererName() const; // e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"
    long long framesRendered() const { return framesRendered_; }
    int lastDrawCount() const { return lastDraws_; }

    // The last rendered frame. `source` in pixels from the bottom-left; dest at (destX, destY).
    bool readScreen(Texture2D& dest, Rect source, int destX = 0, int destY = 0);
    bool readScreen(Texture2D& dest); // the whole screen into a texture of at least that size
    // The whole frame, upright (row 0 = top), RGB.
    bool readScreenImage(Image& out);
    // PNG of the last rendered frame; false and a log line when it cannot be written.
    bool saveScreenshot(const std::string& path);

    // 2D passes drawn after the 3D cameras, lowest order first (equal orders: first added first).
    using OverlayPass = std::function<void(SpriteBatch&)>;
    int addOverlay(int order, OverlayPass draw);
    void removeOverlay(int id);
    // The next `frames` rendered frames are drawn without the overlay passes (a screen grab that
    // must see the 3D view alone, not the buttons over it).
    void hideOverlaysFor(int frames) {
        overlaysHiddenFrames_ = frames > overlaysHiddenFrames_ ? frames : overlaysHiddenFrames_;
    }

    // internal: the framebuffer holding the screen picture
    unsigned screenFramebuffer() const { return screenFbo_; }

private:
    RenderSystem() = default;
    bool makeScreenTarget(int width, int height);
    void releaseScreenTarget();

    int overlaysHiddenFrames_ = 0;
    struct Overlay {
        int id, order;
        OverlayPass draw;
    };
    std::unique_ptr<GlContext> context_;
    std::unique_ptr<CameraRenderer> cameras_;
    std::unique_ptr<SpriteBatch> sprites_;
    std::vector<Overlay> overlays_;
    int nextOverlayId_ = 1;
    unsigned screenFbo_ = 0, screenColor_ = 0, screenDepth_ = 0;
    int width_ = 0, height_ = 0;
    bool headless_ = true;
    long long framesRendered_ = 0;
    int lastDraws_ = 0;
    bool reportedGlError_ = false;
};

} // namespace bv
