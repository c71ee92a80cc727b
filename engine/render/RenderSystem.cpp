/*
 * Draws into a framebuffer of its own and then presents it, so the finished picture can still be
 * read back afterwards. Start-up makes the GL context, then the drawing helpers, then the screen
 * target; shutdown releases them before the context. Each frame follows the window's size, clears
 * the target, draws the active cameras, runs the overlay passes on top and presents. The stored
 * width and height, and the size Screen reports, are updated together whenever the target is
 * remade.
 */
#include "engine/render/RenderSystem.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraRenderer.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlFunctions.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/Texture2D.h"

namespace bv {
namespace {
RenderSystem* g_current = nullptr;
} // namespace

RenderSystem* RenderSystem::current() {
    return g_current;
}

std::unique_ptr<RenderSystem> RenderSystem::create(const RenderConfig& config) {
    if (g_current) {
        Log::info("The renderer is already running");
        return nullptr;
    }
    int w = std::clamp(config.width, 1, 16384), h = std::clamp(config.height, 1, 16384);
    std::string error;
    std::unique_ptr<GlContext> context =
        config.headless ? GlContext::createHeadless(error)
                        : GlContext::createWindow(config.title, w, h, config.vsync, error);
    if (!context) {
        Log::info("The renderer could not start: " + error);
        return nullptr;
    }
    std::unique_ptr<RenderSystem> rs(new RenderSystem());
    rs->context_ = std::move(context);
    rs->headless_ = config.headless;
    rs->cameras_ = std::make_unique<CameraRenderer>();
    rs->sprites_ = std::make_unique<SpriteBatch>();
    // A window's drawable area can differ in pixels from the size asked for, as on high-density
    // displays, so the target takes the real one. Headless keeps the clamped request.
    if (!config.headless)
        rs->context_->drawableSize(w, h);
    if (!rs->makeScreenTarget(w, h)) {
        Log::info("The renderer could not start: no screen framebuffer of " + std::to_string(w) +
                  " x " + std::to_string(h));
        return nullptr;
    }
    // Uploaded rows are read without padding. With GL's default alignment of 4, an RGB row of 3
    // pixels (9 bytes) would be taken as 12 bytes and the picture would be skewed.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Constant values that the shader sees for attributes 1 and 3 when a draw enables no array for
    // them. They are context state, so setting them once is enough.
    gl::VertexAttrib4f(1, 0, 1, 0, 0);
    gl::VertexAttrib4f(3, 1, 1, 1, 1);
    g_current = rs.get();
    return rs;
}

RenderSystem::~RenderSystem() {
    if (g_current == this)
        g_current = nullptr;
    // The active render texture is a static pointer, which would otherwise outlast this renderer.
    RenderTexture::setActive(nullptr);
    sprites_.reset();
    cameras_.reset();
    releaseScreenTarget();
    context_.reset();
}

SDL_Window* RenderSystem::window() const {
    return context_ ? context_->window() : nullptr;
}

std::string RenderSystem::rendererName() const {
    const GLubyte* s = gl::GetString(GL_RENDERER);
    return s ? reinterpret_cast<const char*>(s) : "";
}

void RenderSystem::releaseScreenTarget() {
    if (GlContext::alive()) {
        if (screenFbo_)
            gl::DeleteFramebuffers(1, &screenFbo_);
        if (screenColor_)
            gl::DeleteRenderbuffers(1, &screenColor_);
        if (screenDepth_)
            gl::DeleteRenderbuffers(1, &screenDepth_);
    }
    screenFbo_ = screenColor_ = screenDepth_ = 0;
}

bool RenderSystem::makeScreenTarget(int width, int height) {
    releaseScreenTarget();
    gl::GenFramebuffers(1, &screenFbo_);
    gl::GenRenderbuffers(1, &screenColor_);
    gl::GenRenderbuffers(1, &screenDepth_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, screenColor_);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl::BindRenderbuffer(GL_RENDERBUFFER, screenDepth_);
    gl::RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    gl::BindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                screenColor_);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                screenDepth_);
    // The size members and Screen are updated only after this check passes; on failure the three
    // handles are back at 0.
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        releaseScreenTarget();
        return false;
    }
    // New renderbuffer storage has undefined content, so it is cleared to opaque black before
    // anything can read it.
    gl::ClearColor(0, 0, 0, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    width_ = width;
    height_ = height;
    Screen::setSize(width, height);
    return true;
}

void RenderSystem::setScreenSize(int width, int height) {
    width = std::clamp(width, 1, 16384);
    height = std::clamp(height, 1, 16384);
    // The window system may not grant the exact size, so the drawable size is asked for again and
    // wins. Without a window the clamped request stands.
    if (SDL_Window* w = window()) {
        SDL_SetWindowSize(w, width, height);
        context_->drawableSize(width, height);
    }
    if (width != width_ || height != height_)
        makeScreenTarget(width, height);
}

void RenderSystem::render() {
    renderFrame();
}

void RenderSystem::renderFrame() {
    if (!context_)
        return;
    Texture2D::prepareDrawn();
    int w = width_, h = height_;
    // Follows a window that was resized since the last frame. A zero size, as a minimised window
    // may report, keeps the old target.
    if (context_->drawableSize(w, h) && w > 0 && h > 0 && (w != width_ || h != height_))
        makeScreenTarget(w, h);
    Screen::setSize(width_, height_);

    gl::BindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    gl::Viewport(0, 0, width_, height_);
    // glClear obeys the write masks, so a mask left off by earlier drawing would let parts of the
    // old picture survive.
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::DepthMask(GL_TRUE);
    gl::ClearColor(0, 0, 0, 1);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
              GL_STENCIL_BUFFER_BIT); // see CameraRenderer

    std::vector<Camera*> order;
    for (Camera* c : Camera::all())
        if (c->isActiveAndEnabled())
            order.push_back(c);
    // Texture targets are filled first, so that screen cameras can show this frame's content.
    // Screen depths 0 and -1 plus a texture camera of depth 5 are drawn as texture, -1, 0. The
    // sort is stable: cameras of equal depth keep their order in Camera::all().
    std::stable_sort(order.begin(), order.end(), [](Camera* a, Camera* b) {
        bool at = a->targetTexture != nullptr, bt = b->targetTexture != nullptr;
        if (at != bt)
            return at;
        return a->depth < b->depth;
    });
    lastDraws_ = 0;
    for (Camera* c : order)
        Engine::guarded("render",
                        [&] { lastDraws_ += cameras_->render(*c, screenFbo_, *sprites_); });

    gl::BindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    // a pass may add or remove passes: walk the ids, skipping those removed meanwhile
    std::vector<int> ids;
    // A hidden frame leaves the id list empty and uses up one count, so hideOverlaysFor(2) hides
    // the next two frames.
    if (overlaysHiddenFrames_ > 0)
        --overlaysHiddenFrames_;
    else
        for (const Overlay& o : overlays_)
            ids.push_back(o.id);
    for (int id : ids) {
        auto it = std::find_if(overlays_.begin(), overlays_.end(),
                               [id](const Overlay& o) { return o.id == id; });
        if (it == overlays_.end())
            continue;
        // A copy, because the pass may remove its own overlay while running, which would destroy
        // the stored function under it.
        OverlayPass draw = it->draw;
        sprites_->begin(0, 0, width_, height_);
        Engine::guarded("overlay", [&] { draw(*sprites_); });
        sprites_->end();
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, screenFbo_);
    gl::Viewport(0, 0, width_, height_);
    context_->present(screenFbo_, width_, height_);
    ++framesRendered_;
    if (GLenum e = gl::GetError(); e != GL_NO_ERROR && !reportedGlError_) {
        // once: a driver error repeats every frame
        reportedGlError_ = true;
        Log::info("OpenGL reported error " + std::to_string(e) + " while drawing frame " +
                  std::to_string(framesRendered_));
    }
}

void RenderSystem::finish() {
    if (context_)
        gl::Finish();
}

bool RenderSystem::readScreen(Texture2D& dest, Rect source, int destX, int destY) {
    // readPixels reads from the active render texture, and null stands for the screen. The
    // caller's choice is put back afterwards.
    RenderTexture* saved = RenderTexture::active();
    RenderTexture::setActive(nullptr);
    bool ok = dest.readPixels(source, destX, destY);
    RenderTexture::setActive(saved);
    return ok;
}

bool RenderSystem::readScreen(Texture2D& dest) {
    return readScreen(dest, {0, 0, float(width_), float(height_)}, 0, 0);
}

bool RenderSystem::readScreenImage(Image& out) {
    out = Image(width_, height_, 3);
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo_);
    // Rows are written without padding: 5 RGB pixels take 15 bytes, which the default alignment of
    // 4 would spread to 16. A row length of 0 means the width being read.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl::ReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, out.pixels.data());
    // GL delivers the bottom row first, while the image has its top row first.
    out.flipVertical();
    return gl::GetError() == GL_NO_ERROR;
}

bool RenderSystem::saveScreenshot(const std::string& path) {
    Image img;
    if (!readScreenImage(img)) {
        Log::info("Screenshot \"" + path + "\" failed: the screen could not be read");
        return false;
    }
    if (!savePngFile(path, img)) {
        Log::info("Screenshot \"" + path + "\" could not be written");
        return false;
    }
    return true;
}

int RenderSystem::addOverlay(int order, OverlayPass draw) {
    int id = nextOverlayId_++;
    // Finds the first overlay with a higher order, so an equal order goes after those already
    // there: adding 5 to orders 1, 5, 9 puts the new one third. Ids count upwards and are not
    // reused, so removing an old id cannot hit a newer overlay.
    auto at = std::upper_bound(overlays_.begin(), overlays_.end(), order,
                               [](int o, const Overlay& e) { return o < e.order; });
    overlays_.insert(at, {id, order, std::move(draw)});
    return id;
}

void RenderSystem::removeOverlay(int id) {
    std::erase_if(overlays_, [id](const Overlay& o) { return o.id == id; });
}

} // namespace bv
