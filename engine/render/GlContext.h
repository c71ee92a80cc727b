#pragma once
// An OpenGL 3.3 core context: in an SDL window, or headless through EGL without any surface.
// Internal to engine/render. Both kinds render into the renderer's own screen framebuffer; a
// window only copies it to its surface when presenting, so reading the screen works the same way.

#include <memory>
#include <string>

struct SDL_Window;

namespace bv {

class GlContext {
public:
    virtual ~GlContext() = default;

    // Opens a window of width x height pixels; null and `error` set when that is not possible.
    static std::unique_ptr<GlContext> createWindow(const std::string& title, int width, int height,
                                                   bool vsync, std::string& error);
    // A context with no surface at all (Mesa's surfaceless platform).
    static std::unique_ptr<GlContext> createHeadless(std::string& error);

    virtual SDL_Window* window() const { return nullptr; }
    // The window's size in pixels; false when there is no window.
    virtual bool drawableSize(int& width, int& height) const = 0;
    // Shows `screenFbo` (width x height) on the window; nothing headless.
    virtual void present(unsigned screenFbo, int width, int height) = 0;

    // Bumps with every context made; GPU objects made under another generation are stale.
    static unsigned long long generation();
    static bool alive(); // a context exists and is current

protected:
    static void contextCreated();
    static void contextDestroyed();
};

} // namespace bv
