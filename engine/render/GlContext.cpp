/*
 * Opens the OpenGL 3.3 core context that the renderer draws with, either through EGL with no
 * surface or in an SDL window. Both creators refuse while a context is open, then make the new one
 * current, load the GL functions through that platform's lookup and only then wrap it in an
 * object. Building the object starts a new generation and destroying it clears the alive flag,
 * both kept in variables that the two kinds share. A step that fails undoes the earlier ones,
 * fills in the error and returns null.
 */
#include "engine/render/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <cstring>

#include "engine/render/GlFunctions.h"

namespace bv {
namespace {

// Only ever counts up, so objects from a closed context cannot pass for those of a later one.
unsigned long long g_generation = 0;
bool g_alive = false;

// ---- headless (EGL) ----

// The display is initialised once per process: Mesa does not like repeated terminate/initialise.
EGLDisplay headlessDisplay(std::string& error) {
    static EGLDisplay display = EGL_NO_DISPLAY;
    static bool tried = false;
    static std::string firstError;
    // Later calls repeat the first outcome, a failure included, with the same message and no new
    // attempt.
    if (tried) {
        error = firstError;
        return display;
    }
    tried = true;
    // Queried without a display, EGL lists the extensions usable before one exists. It returns
    // null where that query is not supported, hence the check below.
    const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (clientExts && std::strstr(clientExts, "EGL_MESA_platform_surfaceless") &&
        getPlatformDisplay)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        firstError = "EGL has no surfaceless platform";
        error = firstError;
        return EGL_NO_DISPLAY;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        firstError = "EGL could not be initialised (error " + std::to_string(eglGetError()) + ")";
        error = firstError;
        // Cleared so that later calls report the failure instead of handing out a display that
        // never started.
        display = EGL_NO_DISPLAY;
    }
    return display;
}

void* eglProc(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}
void* sdlProc(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

// Owns the context but not the display, which headlessDisplay keeps for the whole process. The
// context must be current and the GL functions loaded before this is built.
class EglContext final : public GlContext {
public:
    EglContext(EGLDisplay d, EGLContext c) : display_(d), context_(c) {
        const char* exts = eglQueryString(d, EGL_EXTENSIONS);
        // Fences are optional: without the extension the three pointers stay null and present does
        // no more than flush.
        if (exts && std::strstr(exts, "EGL_KHR_fence_sync")) {
            createSync_ =
                reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
            waitSync_ = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(
                eglGetProcAddress("eglClientWaitSyncKHR"));
            destroySync_ =
                reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
        }
        contextCreated();
    }
    ~EglContext() override {
        // A fence exists only if present found all three functions, so destroySync_ needs no check
        // of its own here.
        if (previousFrame_ != EGL_NO_SYNC_KHR)
            destroySync_(display_, previousFrame_);
        // Released before it is destroyed, because EGL puts off destroying a context that is still
        // current.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        contextDestroyed();
    }
    bool drawableSize(int&, int&) const override { return false; }
    // A window's swap holds the program back once a frame or two wait to be shown; offscreen
    // nothing does, and a software rasterizer would take frame after frame into its queue, each
    // with its own copy of the frame's draws. So a frame is let go once the one before it is
    // drawn, as a swap chain would.
    void present(unsigned, int, int) override {
        gl::Flush();
        if (!createSync_ || !waitSync_ || !destroySync_)
            return;
        // Waits for the fence left by the previous call, then leaves one for this frame. The third
        // call returns once frame 2 is drawn, so only frame 3 can still be in the queue. The first
        // call finds no fence and just makes one.
        if (previousFrame_ != EGL_NO_SYNC_KHR) {
            waitSync_(display_, previousFrame_, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, EGL_FOREVER_KHR);
            destroySync_(display_, previousFrame_);
        }
        previousFrame_ = createSync_(display_, EGL_SYNC_FENCE_KHR, nullptr);
    }

private:
    EGLDisplay display_;
    EGLContext context_;
    PFNEGLCREATESYNCKHRPROC createSync_ = nullptr;
    PFNEGLCLIENTWAITSYNCKHRPROC waitSync_ = nullptr;
    PFNEGLDESTROYSYNCKHRPROC destroySync_ = nullptr;
    EGLSyncKHR previousFrame_ = EGL_NO_SYNC_KHR;
};

// Takes over the window, the context and one use of SDL's video subsystem, all set up by
// createWindow.
class SdlContext final : public GlContext {
public:
    SdlContext(SDL_Window* w, SDL_GLContext c) : window_(w), context_(c) { contextCreated(); }
    ~SdlContext() override {
        // Goes in reverse order of creation: the context is let go and deleted before its window,
        // and the video subsystem that both depend on is released last.
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        contextDestroyed();
    }
    SDL_Window* window() const override { return window_; }
    bool drawableSize(int& width, int& height) const override {
        SDL_GL_GetDrawableSize(window_, &width, &height);
        return true;
    }
    void present(unsigned screenFbo, int width, int height) override {
        int dw = 0, dh = 0;
        // Asked on each present, since the window can be resized at any time.
        SDL_GL_GetDrawableSize(window_, &dw, &dh);
        gl::BindFramebuffer(GL_READ_FRAMEBUFFER, screenFbo);
        gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Equal sizes copy pixel for pixel. Otherwise the picture is stretched to fill the window
        // with linear filtering, so 800x600 in a 1600x900 window comes out twice as wide but only
        // 1.5 times as high.
        gl::BlitFramebuffer(0, 0, width, height, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT,
                            width == dw && height == dh ? GL_NEAREST : GL_LINEAR);
        // Makes the screen framebuffer the target again, so drawing after present does not land in
        // the window's own buffer.
        gl::BindFramebuffer(GL_FRAMEBUFFER, screenFbo);
        SDL_GL_SwapWindow(window_);
    }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

} // namespace

unsigned long long GlContext::generation() {
    // Zero means no context, as the first real one is number 1. An owner that starts with 0
    // therefore never matches a live context, but does match a closed one, so alive has to be
    // checked as well.
    return g_alive ? g_generation : 0;
}
bool GlContext::alive() {
    return g_alive;
}
// Called by the constructors, after all that can fail has passed, so a failed attempt leaves the
// generation as it was.
void GlContext::contextCreated() {
    ++g_generation;
    g_alive = true;
}
void GlContext::contextDestroyed() {
    g_alive = false;
}

std::unique_ptr<GlContext> GlContext::createHeadless(std::string& error) {
    if (g_alive) {
        error = "a rendering context is already open";
        return nullptr;
    }
    EGLDisplay display = headlessDisplay(error);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    // EGL starts out bound to OpenGL ES, and eglCreateContext makes a context for whichever API is
    // bound.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL has no desktop OpenGL";
        return nullptr;
    }
    // Left out, the surface type would default to window configs, which a platform without windows
    // need not have.
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call can succeed and still match nothing, so the count is checked too.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0)
        config = nullptr; // EGL_KHR_no_config_context: a context needs no config without surfaces
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        error = "EGL could not make an OpenGL 3.3 core context (error " +
                std::to_string(eglGetError()) + ")";
        return nullptr;
    }
    // With no surface there is no default framebuffer to draw to, so rendering has to go into
    // framebuffer objects.
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error =
            "EGL could not make the context current (error " + std::to_string(eglGetError()) + ")";
        eglDestroyContext(display, context);
        return nullptr;
    }
    const char* missing = nullptr;
    if (!gl::loadFunctions(eglProc, &missing)) {
        error = std::string("OpenGL function missing: ") + missing;
        // Only the context is undone; the display stays initialised for the next attempt.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        return nullptr;
    }
    return std::make_unique<EglContext>(display, context);
}

std::unique_ptr<GlContext> GlContext::createWindow(const std::string& title, int width, int height,
                                                   bool vsync, std::string& error) {
    if (g_alive) {
        error = "a rendering context is already open";
        return nullptr;
    }
    // SDL counts these starts, so each failure below, and the destructor, gives back exactly one.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video could not start: ") + SDL_GetError();
        return nullptr;
    }
    // These have to come before the window is created, because SDL chooses its pixel format from
    // them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0); // the screen framebuffer has its own depth
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                         height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!window) {
        error = std::string("the window could not be opened: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("no OpenGL 3.3 core context for the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Acts on the current context, which SDL_GL_CreateContext has just made the new one. The
    // result is not checked, so the window opens even where the driver refuses the setting.
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    const char* missing = nullptr;
    if (!gl::loadFunctions(sdlProc, &missing)) {
        error = std::string("OpenGL function missing: ") + missing;
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // From here on the object's destructor does the cleanup that the failure branches above do by
    // hand.
    return std::make_unique<SdlContext>(window, context);
}

} // namespace bv
