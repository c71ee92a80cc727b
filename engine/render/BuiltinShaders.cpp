// The shaders every scene can name. Vertex inputs: 0 position, 1 normal, 2 uv, 3 color.
#include <mutex>

#include "engine/render/Shader.h"

namespace bv {
namespace {

// Shared by the unlit, transparent and lit passes. In u_mainTexST, xy scales the uv and zw shifts
// it: u = 0.5 with scale 2 and offset 0.25 gives 1.25. The normal is passed on without being
// normalized, so a fragment shader that uses it must do that itself.
const char* MeshVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
uniform mat4 u_model;
uniform mat4 u_viewProj;
uniform mat3 u_normalMatrix;
uniform vec4 u_mainTexST;
out vec2 v_uv;
out vec3 v_normal;
out vec4 v_color;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_normal = u_normalMatrix * a_normal;
    v_uv = a_uv * u_mainTexST.xy + u_mainTexST.zw;
    v_color = a_color;
    gl_Position = u_viewProj * world;
}
)";

// Alpha is forced to 1, so transparency in the texture or color has no effect here.
const char* UnlitFragment = R"(
uniform sampler2D u_mainTex;
uniform vec4 u_color;
in vec2 v_uv;
in vec3 v_normal;
in vec4 v_color;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vec4((texture(u_mainTex, v_uv) * u_color * v_color).rgb, 1.0);
}
)";

const char* UnlitColorFragment = R"(
uniform vec4 u_color;
in vec2 v_uv;
in vec3 v_normal;
in vec4 v_color;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = vec4((u_color * v_color).rgb, 1.0);
}
)";

// Keeps the product's alpha, unlike the opaque shaders, because its pass blends with it.
const char* TransparentFragment = R"(
uniform sampler2D u_mainTex;
uniform vec4 u_color;
in vec2 v_uv;
in vec3 v_normal;
in vec4 v_color;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = texture(u_mainTex, v_uv) * u_color * v_color;
}
)";

// Interpolation shortens normals, so they are normalized per pixel, then flipped on back faces to
// light the side being seen. The max keeps surfaces turned away from the light at ambient level:
// ambient 0.2, light 1 and a dot product of 0.5 give 0.7 times the albedo.
const char* LitFragment = R"(
uniform sampler2D u_mainTex;
uniform vec4 u_color;
uniform vec3 u_lightDir;     // toward the light
uniform vec3 u_lightColor;   // color times intensity; black without a light
uniform vec3 u_ambient;
in vec2 v_uv;
in vec3 v_normal;
in vec4 v_color;
layout(location = 0) out vec4 fragColor;
void main() {
    vec4 albedo = texture(u_mainTex, v_uv) * u_color * v_color;
    vec3 n = normalize(v_normal);
    if (!gl_FrontFacing) n = -n;
    float diffuse = max(dot(n, u_lightDir), 0.0);
    fragColor = vec4(albedo.rgb * (u_ambient + u_lightColor * diffuse), 1.0);
}
)";

// Pushes each vertex out along its normal after the model transform, so _Outline is a thickness in
// world units that object scale does not change. A zero normal is left alone because normalizing
// it is undefined.
const char* OutlineVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_model;
uniform mat4 u_viewProj;
uniform mat3 u_normalMatrix;
uniform float _Outline;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    vec3 n = u_normalMatrix * a_normal;
    if (dot(n, n) > 0.0) world.xyz += normalize(n) * _Outline;
    gl_Position = u_viewProj * world;
}
)";

const char* OutlineFragment = R"(
uniform vec4 _GlowColor;
layout(location = 0) out vec4 fragColor;
void main() {
    fragColor = _GlowColor;
}
)";

// Produces a view direction in two ways. Full screen, the corner is unprojected at clip depth 1,
// divided by w and taken relative to the camera; the output has z equal to w, which puts the sky
// at the far plane. Otherwise the direction runs from the camera to the mesh's world-space vertex.
const char* SkyVertex = R"(
layout(location = 0) in vec3 a_position;
uniform mat4 u_model;
uniform mat4 u_viewProj;
uniform mat4 u_invViewProj;
uniform vec3 u_cameraPos;
uniform int u_fullscreen;   // 1: a_position is a clip-space corner of the viewport
out vec3 v_dir;
void main() {
    if (u_fullscreen == 1) {
        vec4 far = u_invViewProj * vec4(a_position.xy, 1.0, 1.0);
        v_dir = far.xyz / far.w - u_cameraPos;
        gl_Position = vec4(a_position.xy, 1.0, 1.0);
    } else {
        vec4 world = u_model * vec4(a_position, 1.0);
        v_dir = world.xyz - u_cameraPos;
        gl_Position = u_viewProj * world;
    }
}
)";

// Maps the direction to longitude and latitude on one texture: +z gives uv (0.5, 0.5), +x gives
// (0.75, 0.5), and straight up gives v = 1. The clamp guards asin against a y that rounding has
// pushed just past 1.
const char* SkyFragment = R"(
uniform sampler2D u_mainTex;
uniform vec4 u_color;
uniform vec4 u_mainTexST;
in vec3 v_dir;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 d = normalize(v_dir);
    vec2 uv = vec2(0.5 + atan(d.x, d.z) / 6.28318531, 0.5 + asin(clamp(d.y, -1.0, 1.0)) / 3.14159265);
    uv = uv * u_mainTexST.xy + u_mainTexST.zw;
    // level 0: the longitude seam would otherwise pick the smallest mipmap
    fragColor = vec4((textureLod(u_mainTex, uv, 0.0) * u_color).rgb, 1.0);
}
)";

// The defaults suit solid geometry: back faces culled, no blending, depth written.
ShaderPass pass(const char* vs, const char* fs, CullMode cull = CullMode::Back,
                BlendMode blend = BlendMode::Opaque, bool depthWrite = true) {
    ShaderPass p;
    p.vertexSource = vs;
    p.fragmentSource = fs;
    p.cull = cull;
    p.blend = blend;
    p.depthWrite = depthWrite;
    return p;
}

// White is neutral in the shaders' multiplications, so an unset _Color leaves the texture and
// vertex colors unchanged.
std::vector<ShaderProperty> baseProperties() {
    return {{"_Color", ShaderProperty::Type::Vector, {1, 1, 1, 1}},
            {"_MainTex", ShaderProperty::Type::Texture, {}}};
}

} // namespace

void addBuiltinShaders() {
    // Later calls, from whichever thread, add nothing, and a concurrent caller waits until the
    // first has finished registering.
    static std::once_flag once;
    std::call_once(once, [] {
        Shader::add(std::make_unique<Shader>("Unlit/Texture",
                                             std::vector{pass(MeshVertex, UnlitFragment)},
                                             RenderQueue::Geometry, baseProperties()));
        Shader::add(std::make_unique<Shader>("Unlit/Color",
                                             std::vector{pass(MeshVertex, UnlitColorFragment)},
                                             RenderQueue::Geometry, baseProperties()));
        // Depth is tested against but not written by this pass, so a transparent surface does not
        // hide another one drawn after it.
        Shader::add(
            std::make_unique<Shader>("Unlit/Transparent",
                                     std::vector{pass(MeshVertex, TransparentFragment,
                                                      CullMode::Back, BlendMode::Alpha, false)},
                                     RenderQueue::Transparent, baseProperties()));
        Shader::add(std::make_unique<Shader>("Standard", std::vector{pass(MeshVertex, LitFragment)},
                                             RenderQueue::Geometry, baseProperties()));
        // Culling is off so that the sky shows from inside a mesh as well as full screen. Without
        // depth writes it cannot block geometry drawn later.
        ShaderPass sky = pass(SkyVertex, SkyFragment, CullMode::Off, BlendMode::Opaque, false);
        Shader::add(std::make_unique<Shader>("Skybox", std::vector{sky}, RenderQueue::Background,
                                             baseProperties()));
        auto outlineProps = baseProperties();
        // These names must match the uniforms in the outline shaders exactly. The Float property
        // keeps its value in the first of the four components, here 0.03.
        outlineProps.push_back({"_GlowColor", ShaderProperty::Type::Vector, {1, 0.8f, 0.1f, 1}});
        outlineProps.push_back({"_Outline", ShaderProperty::Type::Float, {0.03f, 0, 0, 0}});
        // The outline pass culls front faces, leaving the far side of the enlarged hull. The lit
        // pass, listed second, covers its middle, so the glow color remains as a rim around the
        // silhouette. Reversing the two would change what blends over what.
        Shader::add(std::make_unique<Shader>(
            "Custom/testOutLineGlow",
            std::vector{pass(OutlineVertex, OutlineFragment, CullMode::Front, BlendMode::Alpha),
                        pass(MeshVertex, LitFragment)},
            RenderQueue::Geometry, std::move(outlineProps)));
    });
}

} // namespace bv
