#pragma once
// Draws one camera's view: clear, sky, background picture, then the visible renderers sorted by
// render queue (opaque grouped by shader and material, transparent back to front).
// Internal to engine/render; RenderSystem owns one.

#include <vector>

#include "engine/core/Math.h"

namespace bv {

class Camera;
class Material;
class Mesh;
class MeshRenderer;
class SpriteBatch;
struct ShaderProgram;
struct ShaderPass;

class CameraRenderer {
public:
    CameraRenderer() = default;
    ~CameraRenderer();
    CameraRenderer(const CameraRenderer&) = delete;
    CameraRenderer& operator=(const CameraRenderer&) = delete;

    // Renders `camera` into `screenFbo` (or its target texture). Returns the number of draws.
    int render(Camera& camera, unsigned screenFbo, SpriteBatch& sprites);

private:
    struct Item {
        MeshRenderer* renderer;
        Material* material;
        int submesh;
        int queue;
        float distance;
    };
    struct Frame {
        Mat4 viewProj, invViewProj;
        Vec3 cameraPos;
        Vec3 lightDir, lightColor, ambient;
    };
    bool ensureGpu();
    // The steps of render, in order.
    void clearViewport(const Camera& camera, int x, int y, int w, int h);
    static Frame frameOf(const Camera& camera);
    // items_: what the camera sees, in draw order (opaque by shader and material, then
    // transparent far to near)
    void collectItems(const Camera& camera, const Frame& f);
    void drawSky(Material& sky, const Frame& f);
    int drawItem(const Item& item, const Frame& f);
    void applyPassState(const ShaderPass& pass);
    void setMaterialUniforms(ShaderProgram& prog, Material& m, const Frame& f);

    std::vector<Item> items_;
    unsigned white_ = 0, quadVao_ = 0, quadVbo_ = 0;
    unsigned long long generation_ = 0;
};

} // namespace bv
