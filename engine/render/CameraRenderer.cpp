/*
 * Draws one camera's view into a framebuffer with OpenGL. It makes sure its few GL objects exist,
 * clears the camera's rectangle, works out the values shared by the whole view once in a Frame,
 * paints sky and background picture, then gathers, sorts and draws the submeshes in view. The
 * Frame is passed along to the draws, while the item list is a member that is emptied and refilled
 * on each render. The order matters: the clear also sets the winding and depth comparison that
 * later draws rely on, and the sky leaves depth untouched so that meshes cover it.
 */
#include "engine/render/CameraRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlFunctions.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/Texture.h"

namespace bv {
namespace {

// Rejects a box only when all eight corners lie outside the same clip plane. A box near a corner
// of the frustum may pass though none of it shows, which costs a draw but never drops something
// visible.
bool outsideFrustum(const Bounds& b, const Mat4& viewProj) {
    Vec3 lo = b.min(), hi = b.max();
    // per plane: how many corners lie outside it
    int out[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: 5 is binary 101, so it takes hi.x, lo.y and hi.z.
        Vec3 c{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        Vec4 p = viewProj * Vec4(c, 1);
        // A point is inside when x, y and z lie between -w and w. Testing before the divide by w
        // keeps the signs right for corners behind the camera.
        out[0] += p.w + p.x < 0;
        out[1] += p.w - p.x < 0;
        out[2] += p.w + p.y < 0;
        out[3] += p.w - p.y < 0;
        out[4] += p.w + p.z < 0;
        out[5] += p.w - p.z < 0;
    }
    for (int n : out)
        if (n == 8)
            return true;
    return false;
}

// Writes the inverse transpose of the upper 3x3, column by column; the swapped indices do the
// transposing. This keeps normals perpendicular to their surface under uneven scale: a model
// stretched by 2 in x shrinks a normal's x by half. The results are not unit length.
void normalMatrix(const Mat4& model, float out[9]) {
    Mat4 inv = model.inverse();
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            out[col * 3 + row] = inv.at(col, row);
}

} // namespace

CameraRenderer::~CameraRenderer() {
    // Names from an earlier context died with it, and a newer context may have given the same
    // numbers to other objects, so they are deleted only while their own context is alive.
    if (generation_ == GlContext::generation() && GlContext::alive()) {
        if (white_)
            gl::DeleteTextures(1, &white_);
        if (quadVao_)
            gl::DeleteVertexArrays(1, &quadVao_);
        if (quadVbo_)
            gl::DeleteBuffers(1, &quadVbo_);
    }
}

bool CameraRenderer::ensureGpu() {
    if (!GlContext::alive())
        return false;
    // A changed generation means the ids belong to a context that is gone. They are overwritten
    // without being deleted, because the old context took its objects with it.
    if (generation_ == GlContext::generation() && white_)
        return true;
    generation_ = GlContext::generation();
    white_ = gl::makeWhiteTexture();
    const float quad[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    gl::GenVertexArrays(1, &quadVao_);
    gl::GenBuffers(1, &quadVbo_);
    gl::BindVertexArray(quadVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    // The stride of 12 bytes is three floats. The vertex array records the buffer bound at this
    // call, so drawSky only has to bind the array.
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    return true;
}

// Sets every state it covers in both directions, because the previous pass or the sky may have
// left it the other way.
void CameraRenderer::applyPassState(const ShaderPass& pass) {
    if (pass.cull == CullMode::Off) {
        gl::Disable(GL_CULL_FACE);
    } else {
        gl::Enable(GL_CULL_FACE);
        gl::CullFace(pass.cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
    if (pass.depthTest)
        gl::Enable(GL_DEPTH_TEST);
    else
        gl::Disable(GL_DEPTH_TEST);
    gl::DepthMask(pass.depthWrite ? GL_TRUE : GL_FALSE);
    switch (pass.blend) {
    case BlendMode::Opaque:
        gl::Disable(GL_BLEND);
        break;
    case BlendMode::Alpha:
        gl::Enable(GL_BLEND);
        // Colour is mixed by source alpha, but alpha builds up as coverage: 0.5 drawn over 0.5
        // gives 0.5 + 0.5 * 0.5 = 0.75.
        gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case BlendMode::Additive:
        gl::Enable(GL_BLEND);
        // Adds colour scaled by its alpha and keeps the target's own alpha, as the source alpha is
        // multiplied by zero.
        gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
}

// Uploads what depends on the view and the material; drawItem adds the values that differ by
// object. The program must already be in use, because glUniform calls write to the current one. A
// location below zero means the program has no such active uniform.
void CameraRenderer::setMaterialUniforms(ShaderProgram& prog, Material& m, const Frame& f) {
    if (prog.viewProj >= 0)
        gl::UniformMatrix4fv(prog.viewProj, 1, GL_FALSE, f.viewProj.m);
    if (prog.invViewProj >= 0)
        gl::UniformMatrix4fv(prog.invViewProj, 1, GL_FALSE, f.invViewProj.m);
    if (prog.cameraPos >= 0)
        gl::Uniform3f(prog.cameraPos, f.cameraPos.x, f.cameraPos.y, f.cameraPos.z);
    if (prog.color >= 0)
        gl::Uniform4f(prog.color, m.color.r, m.color.g, m.color.b, m.color.a);
    if (prog.mainTexST >= 0)
        gl::Uniform4f(prog.mainTexST, m.mainTextureScale.x, m.mainTextureScale.y,
                      m.mainTextureOffset.x, m.mainTextureOffset.y);
    if (prog.lightDir >= 0)
        gl::Uniform3f(prog.lightDir, f.lightDir.x, f.lightDir.y, f.lightDir.z);
    if (prog.ambient >= 0)
        gl::Uniform3f(prog.ambient, f.ambient.x, f.ambient.y, f.ambient.z);
    // the shader's declared properties first (defaults), then whatever else the material sets
    for (const ShaderProperty& p : m.shader()->properties()) {
        // Textures need a unit and are bound further down; the colour comes from the material's
        // color field above.
        if (p.type == ShaderProperty::Type::Texture || p.name == "_Color")
            continue;
        int loc = prog.location(p.name);
        if (loc < 0)
            continue;
        if (p.type == ShaderProperty::Type::Float)
            gl::Uniform1f(loc, m.getFloat(p.name));
        else {
            Vec4 v = m.getVector(p.name);
            gl::Uniform4f(loc, v.x, v.y, v.z, v.w);
        }
    }
    // Only names the shader does not declare are handled here, since the loop above has already
    // sent the declared ones.
    for (auto& [name, value] : m.floats())
        if (!m.shader()->property(name))
            if (int loc = prog.location(name); loc >= 0)
                gl::Uniform1f(loc, value);
    for (auto& [name, v] : m.vectors())
        if (!m.shader()->property(name))
            if (int loc = prog.location(name); loc >= 0)
                gl::Uniform4f(loc, v.x, v.y, v.z, v.w);

    gl::ActiveTexture(GL_TEXTURE0);
    unsigned tex = m.mainTexture ? m.mainTexture->gpuHandle() : 0;
    // Selected again after gpuHandle, so the bind lands on unit 0 whatever unit that call leaves
    // active.
    gl::ActiveTexture(GL_TEXTURE0);
    // A missing texture reads as white, which leaves any colour multiplied by it unchanged.
    gl::BindTexture(GL_TEXTURE_2D, tex ? tex : white_);
    // Unit 0 belongs to the main texture, so the others count from 1. Textures the program does
    // not use take no unit.
    int unit = 1;
    for (auto& [name, texture] : m.textures()) {
        int loc = prog.location(name);
        if (loc < 0)
            continue;
        unsigned t = texture ? texture->gpuHandle() : 0;
        gl::ActiveTexture(GL_TEXTURE0 + unit);
        gl::BindTexture(GL_TEXTURE_2D, t ? t : white_);
        gl::Uniform1i(loc, unit);
        ++unit;
    }
    gl::ActiveTexture(GL_TEXTURE0);
}

// Uses only the shader's first pass and sets the GL state itself instead of taking it from that
// pass. Without a usable program nothing is drawn and the cleared background stays.
void CameraRenderer::drawSky(Material& sky, const Frame& f) {
    Shader* shader = sky.shader();
    if (!shader || shader->passes().empty())
        return;
    ShaderProgram* prog = shader->program(0);
    if (!prog)
        return;
    gl::UseProgram(prog->program);
    setMaterialUniforms(*prog, sky, f);
    // Uniforms keep their value in the program, so drawItem sets this back to 0 in case a mesh
    // shares the shader.
    if (prog->fullscreen >= 0)
        gl::Uniform1i(prog->fullscreen, 1);
    // The quad's first triangle runs counterclockwise, a back face under the clockwise rule set in
    // clearViewport, so culling could drop it.
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    // With depth writes off the sky does not hide meshes drawn later, however near its own depth
    // is.
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_BLEND);
    gl::BindVertexArray(quadVao_);
    gl::DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl::DepthMask(GL_TRUE);
}

// Draws one submesh once per shader pass, in pass order, and returns the draw calls made. A pass
// without a program, or a mesh that cannot be bound, ends the item early with the count so far.
int CameraRenderer::drawItem(const Item& item, const Frame& f) {
    Material& m = *item.material;
    Shader* shader = m.shader();
    Mesh& mesh = *item.renderer->mesh;
    const SubMesh& sub = mesh.submeshes()[item.submesh];
    if (!shader || sub.indexCount == 0)
        return 0;
    const Mat4& model = item.renderer->transform().localToWorldMatrix();
    float nm[9];
    normalMatrix(model, nm);
    Vec3 lightColor = f.lightColor;
    if (Light* l = Light::mainDirectional()) {
        int layer = item.renderer->gameObject().layer();
        // A light that leaves out this object's layer counts as black for it: layer 3 tests the
        // bit with value 8. Only the local copy changes, so the next item starts from the frame's
        // colour again.
        if (layer >= 0 && layer < 32 && !(l->cullingMask & (1 << layer)))
            lightColor = {};
    }
    int draws = 0;
    for (size_t p = 0; p < shader->passes().size(); ++p) {
        ShaderProgram* prog = shader->program(p);
        if (!prog)
            return draws;
        applyPassState(shader->passes()[p]);
        gl::UseProgram(prog->program);
        setMaterialUniforms(*prog, m, f);
        if (prog->lightColor >= 0)
            gl::Uniform3f(prog->lightColor, lightColor.x, lightColor.y, lightColor.z);
        if (prog->model >= 0)
            gl::UniformMatrix4fv(prog->model, 1, GL_FALSE, model.m);
        if (prog->normalMatrix >= 0)
            gl::UniformMatrix3fv(prog->normalMatrix, 1, GL_FALSE, nm);
        if (prog->fullscreen >= 0)
            gl::Uniform1i(prog->fullscreen, 0);
        if (!mesh.bindForDraw())
            return draws;
        // The last argument is a byte offset into the bound index buffer, at 4 bytes an index: an
        // indexStart of 300 becomes 1200.
        gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(sub.indexCount), GL_UNSIGNED_INT,
                         reinterpret_cast<void*>(static_cast<size_t>(sub.indexStart) * 4));
        ++draws;
    }
    return draws;
}

// The returned count covers mesh draws only, not the sky or the picture. It is 0, with nothing
// touched in the framebuffer, when there is no context, no framebuffer or an empty rectangle.
int CameraRenderer::render(Camera& camera, unsigned screenFbo, SpriteBatch& sprites) {
    if (!ensureGpu())
        return 0;
    unsigned fbo = screenFbo;
    if (camera.targetTexture)
        fbo = camera.targetTexture->framebuffer();
    if (!fbo)
        return 0;
    Rect r = camera.pixelRect();
    // Rounds the edges and subtracts, so viewports side by side meet exactly. Halves of a 101
    // pixel target meet at 50.5, which rounds to 51, giving widths 51 and 50; rounding each width
    // would give 51 twice.
    int x = static_cast<int>(std::lround(r.x)), y = static_cast<int>(std::lround(r.y));
    int w = static_cast<int>(std::lround(r.x + r.width)) - x;
    int h = static_cast<int>(std::lround(r.y + r.height)) - y;
    if (w <= 0 || h <= 0)
        return 0;

    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo);
    clearViewport(camera, x, y, w, h);
    const Frame f = frameOf(camera);
    if (camera.clearFlags == CameraClearFlags::Skybox) {
        Material* sky = camera.skybox ? camera.skybox.get() : RenderSettings::skybox.get();
        if (sky)
            drawSky(*sky, f);
    }
    if (camera.backgroundTexture) {
        sprites.begin(x, y, w, h);
        sprites.draw(camera.backgroundTexture.get(), {0, 0, float(w), float(h)});
        sprites.end();
        // Restores the camera's rectangle, so the meshes do not depend on the viewport the sprite
        // batch leaves.
        gl::Viewport(x, y, w, h);
    }

    collectItems(camera, f);
    int draws = 0;
    for (const Item& item : items_)
        draws += drawItem(item, f);

    // Unbinding keeps later buffer setup from altering the last mesh's vertex array, and open
    // depth writes matter because glClear obeys the mask.
    gl::BindVertexArray(0);
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
    return draws;
}

void CameraRenderer::clearViewport(const Camera& camera, int x, int y, int w, int h) {
    gl::Viewport(x, y, w, h);
    // glClear ignores the viewport and would wipe other cameras' areas, so the scissor box
    // confines it. It obeys the colour and depth masks too, hence both are opened first.
    gl::Enable(GL_SCISSOR_TEST);
    gl::Scissor(x, y, w, h);
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::DepthMask(GL_TRUE);
    const Color& bg = camera.backgroundColor;
    gl::ClearColor(bg.r, bg.g, bg.b, bg.a);
    gl::ClearDepth(1);
    // depth and stencil share one buffer: clearing both is a plain fill, while clearing depth
    // alone makes a software renderer keep every stencil byte (nothing here uses stencil)
    switch (camera.clearFlags) {
    case CameraClearFlags::Skybox:
    case CameraClearFlags::SolidColor:
        gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        break;
    case CameraClearFlags::Depth:
        gl::Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        break;
    case CameraClearFlags::Nothing:
        break;
    }
    // Left on, the scissor would also cut later clears and the window blit in present.
    gl::Disable(GL_SCISSOR_TEST);
    gl::FrontFace(GL_CW); // the engine's meshes wind front faces clockwise
    gl::DepthFunc(GL_LEQUAL);
}

CameraRenderer::Frame CameraRenderer::frameOf(const Camera& camera) {
    Frame f;
    Mat4 view = camera.worldToCameraMatrix();
    f.viewProj = camera.projectionMatrix() * view;
    f.invViewProj = f.viewProj.inverse();
    f.cameraPos = camera.transform().position();
    const Color& amb = RenderSettings::ambientLight;
    f.ambient = {amb.r, amb.g, amb.b};
    f.lightDir = Vec3::up();
    if (Light* l = Light::mainDirectional()) {
        // Points from the surface towards the light, the reverse of the light's forward: a light
        // shining straight down gives straight up.
        f.lightDir = -l->transform().forward();
        f.lightColor = Vec3{l->color.r, l->color.g, l->color.b} * l->intensity;
    }
    return f;
}

// Adds one item per submesh that has a material with a shader. Layer and frustum tests work on the
// whole renderer, so its submeshes pass or fail together. Layers outside 0 to 31 have no mask bit
// and are not filtered.
void CameraRenderer::collectItems(const Camera& camera, const Frame& f) {
    items_.clear();
    for (MeshRenderer* mr : MeshRenderer::all()) {
        if (!mr->mesh || mr->mesh->submeshes().empty() || !mr->isActiveAndEnabled())
            continue;
        int layer = mr->gameObject().layer();
        if (layer >= 0 && layer < 32 && !(camera.cullingMask & (1 << layer)))
            continue;
        Bounds b = mr->worldBounds();
        if (outsideFrustum(b, f.viewProj))
            continue;
        // The square orders items just as the distance would, without a root. It is taken to the
        // box centre, so a renderer's submeshes tie.
        float dist = (b.center - f.cameraPos).sqrLength();
        const auto& subs = mr->mesh->submeshes();
        for (size_t i = 0; i < subs.size(); ++i) {
            Material* m = mr->drawMaterial(i);
            if (!m || !m->shader())
                continue;
            items_.push_back({mr, m, static_cast<int>(i), m->renderQueue(), dist});
        }
    }
    // Queue 2500 still counts as opaque. The pointer comparisons only bring equal shaders and
    // materials together, so the order of the groups may differ between runs. The stable sort
    // keeps ties in gathering order, so transparent submeshes of one renderer do not swap places
    // between frames.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        if (a.queue != b.queue)
            return a.queue < b.queue;
        if (a.queue > 2500)
            return a.distance > b.distance; // transparent: far to near
        if (a.material->shader() != b.material->shader())
            return a.material->shader() < b.material->shader();
        return a.material < b.material;
    });
}

} // namespace bv
