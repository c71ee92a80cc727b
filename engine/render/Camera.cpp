/*
 * Turns a camera's fields and transform into a pixel rectangle, view and projection matrices, and
 * conversions between world, viewport and screen points. The pixel rectangle gives the aspect
 * ratio and that goes into the projection, so a new viewport or target size takes effect on the
 * next call; only a projection set by hand is stored. World points pass through both matrices to
 * the viewport and then to pixels, while the way back and the rays start from the inverse
 * projection.
 */
#include "engine/render/Camera.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"

namespace bv {
Camera* Camera::main() {
    // Searches anew on each call, in creation order, and gives null when no enabled camera has the
    // tag.
    for (Camera* c : InstanceList<Camera>::all())
        if (c->isActiveAndEnabled() && c->gameObject().compareTag("MainCamera"))
            return c;
    return nullptr;
}

void Camera::targetSize(int& width, int& height) const {
    if (targetTexture) {
        width = targetTexture->width();
        height = targetTexture->height();
    } else {
        width = Screen::width();
        height = Screen::height();
    }
}

Rect Camera::pixelRect() const {
    int w = 0, h = 0;
    targetSize(w, h);
    // Clamps the edges, not the size, so a viewport that sticks out is cut: x -0.25 with width 0.5
    // has edges 0 and 0.25, a quarter of the target.
    float x0 = clamp01(viewport.x), y0 = clamp01(viewport.y);
    float x1 = clamp01(viewport.x + viewport.width), y1 = clamp01(viewport.y + viewport.height);
    return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

int Camera::pixelWidth() const {
    return static_cast<int>(std::lround(pixelRect().width));
}
int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(pixelRect().height));
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Mat4 Camera::projectionMatrix() const {
    if (customProjection_)
        return projection_;
    // Near is held above zero and far pushed past it, since the depth mapping divides by their
    // difference: 0 and 0 become 0.0001 and about 0.0011.
    float n = std::max(nearClip, 1e-4f);
    float f = std::max(farClip, n + 1e-3f);
    if (orthographic)
        return Mat4::orthographic(orthographicSize, aspect(), n, f);
    return Mat4::perspective(clamp(fieldOfView, 1e-3f, 179.0f), aspect(), n, f);
}

void Camera::setProjectionMatrix(const Mat4& m) {
    projection_ = m;
    customProjection_ = true;
}

void Camera::resetProjectionMatrix() {
    customProjection_ = false;
}

Mat4 Camera::cameraToWorldMatrix() const {
    const Transform& t = transform();
    // Scale is fixed at one, so depths in view space stay in world units even under a scaled
    // parent.
    return Mat4::trs(t.position(), t.rotation(), Vec3::one());
}

Mat4 Camera::worldToCameraMatrix() const {
    return cameraToWorldMatrix().inverse();
}

Vec3 Camera::worldToViewportPoint(Vec3 world) const {
    Vec3 view = worldToCameraMatrix().transformPoint(world);
    Vec4 clip = projectionMatrix() * Vec4(view, 1);
    // Keeps the divide finite where w is zero, as for a perspective camera's own plane.
    float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, view.z};
}

Vec3 Camera::viewportToScreenPoint(Vec3 p) const {
    Rect r = pixelRect();
    return {r.x + p.x * r.width, r.y + p.y * r.height, p.z};
}

Vec3 Camera::screenToViewportPoint(Vec3 p) const {
    Rect r = pixelRect();
    return {r.width > 0 ? (p.x - r.x) / r.width : 0, r.height > 0 ? (p.y - r.y) / r.height : 0,
            p.z};
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
    return viewportToScreenPoint(worldToViewportPoint(world));
}

// The view-space line of points that project onto viewport point (x, y): through the near and
// far planes, from the inverse projection, so any projection works.
static void viewLine(const Mat4& invProj, float x, float y, Vec3& nearP, Vec3& farP) {
    float ndcX = x * 2 - 1, ndcY = y * 2 - 1;
    nearP = invProj.transformPoint({ndcX, ndcY, -1});
    farP = invProj.transformPoint({ndcX, ndcY, 1});
}

Vec3 Camera::viewportToWorldPoint(Vec3 p) const {
    Vec3 a, b;
    viewLine(projectionMatrix().inverse(), p.x, p.y, a, b);
    float dz = b.z - a.z;
    // View z is linear along the line, so it gives the fraction directly: with planes at 0.3 and
    // 1000, z 0.3 gives t 0 and z 1000 gives t 1. Other depths extrapolate.
    float t = std::abs(dz) > 1e-12f ? (p.z - a.z) / dz : 0;
    return cameraToWorldMatrix().transformPoint(a + (b - a) * t);
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
    return viewportToWorldPoint(screenToViewportPoint(screen));
}

Ray Camera::viewportPointToRay(Vec2 p) const {
    Vec3 a, b;
    viewLine(projectionMatrix().inverse(), p.x, p.y, a, b);
    Mat4 toWorld = cameraToWorldMatrix();
    Vec3 origin = toWorld.transformPoint(a);
    return Ray(origin, toWorld.transformPoint(b) - origin);
}

Ray Camera::screenPointToRay(Vec2 screen) const {
    Vec3 v = screenToViewportPoint({screen.x, screen.y, 0});
    return viewportPointToRay({v.x, v.y});
}

} // namespace bv
