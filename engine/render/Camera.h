#pragma once
// A view of the scene drawn into the screen (or its target texture) each frame.
//
// Space conventions: the camera looks along its transform's +Z with +Y up (left-handed view
// space); screen points are pixels with the origin at the bottom-left of the screen (of the
// target texture when there is one); their z is the depth in world units along the view
// direction. Viewport points are the same in fractions of the camera's viewport.
//
// Cameras draw in order of `depth` (lowest first), those with a target texture before those
// drawing to the screen. `main()` is the first enabled camera tagged "MainCamera".

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/InstanceList.h"
#include "engine/render/Ray.h"

namespace bv {

class Material;
class RenderTexture;
class Texture;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    bool orthographic = false;
    float fieldOfView = 60; // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    float orthographicSize = 5; // half the viewport's height in world units
    Rect viewport{0, 0, 1, 1};  // fractions of the screen or target
    float depth = 0;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    int cullingMask = -1; // bit n set: objects on layer n are drawn
    std::shared_ptr<RenderTexture> targetTexture;
    std::shared_ptr<Material> skybox; // null: RenderSettings::skybox
    // Drawn over the whole viewport after clearing, behind everything (the AR camera picture).
    std::shared_ptr<Texture> backgroundTexture;

    static Camera* main();
    // Every camera that exists, enabled or not, in creation order.
    static const std::vector<Camera*>& all() { return InstanceList<Camera>::all(); }

    // The viewport in pixels of the screen or the target.
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    // View space to GL clip space: from the fields above unless a matrix was set (the AR camera
    // sets one from its intrinsics). Every projection helper below follows it.
    Mat4 projectionMatrix() const;
    void setProjectionMatrix(const Mat4& m);
    void resetProjectionMatrix();
    Mat4 worldToCameraMatrix() const; // world to view space (no scale)
    Mat4 cameraToWorldMatrix() const;

    Vec3 worldToScreenPoint(Vec3 world) const;
    Vec3 worldToViewportPoint(Vec3 world) const;
    Vec3 screenToWorldPoint(Vec3 screen) const; // z: distance along the view
    Vec3 viewportToWorldPoint(Vec3 viewportPoint) const;
    Vec3 screenToViewportPoint(Vec3 screen) const;
    Vec3 viewportToScreenPoint(Vec3 viewportPoint) const;
    // From the near plane through the point, direction of unit length.
    Ray screenPointToRay(Vec2 screen) const;
    Ray viewportPointToRay(Vec2 viewportPoint) const;

private:
    void targetSize(int& width, int& height) const;
    bool customProjection_ = false;
    Mat4 projection_;
    InstanceList<Camera>::Entry listed_{this}; // in all() for its whole life
};

} // namespace bv
