#pragma once
// A named way of drawing: one or more passes of GLSL (written for GLSL 330 core and ES 3.00
// alike), their fixed state, a default render queue and the properties materials may set.
//
// Built-in shaders: "Unlit/Texture", "Unlit/Color", "Unlit/Transparent", "Standard" (texture lit
// by one directional light and the ambient light), "Skybox" (an equirectangular "_MainTex"
// around the camera) and "Custom/testOutLineGlow" (a back-face shell pushed out along the normals
// by "_Outline" world units in "_GlowColor", then the lit texture).
//
// Every shader samples "_MainTex" scaled and offset by the material's texture scale and offset
// and multiplies by "_Color" and the vertex colors.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"

namespace bv {

enum class CullMode { Back, Front, Off };
enum class BlendMode { Opaque, Alpha, Additive };

namespace RenderQueue {
constexpr int Background = 1000;
constexpr int Geometry = 2000;
constexpr int Transparent = 3000; // from 2501 on, drawn back to front without depth writes
} // namespace RenderQueue

struct ShaderProperty {
    enum class Type { Float, Vector, Texture };
    std::string name;
    Type type = Type::Float;
    Vec4 defaultValue{};
};

struct ShaderPass {
    std::string vertexSource, fragmentSource; // bodies, without the #version line
    CullMode cull = CullMode::Back;
    BlendMode blend = BlendMode::Opaque;
    bool depthWrite = true;
    bool depthTest = true;
};

// Uniform locations of one compiled pass (-1 where the pass has no such uniform).
struct ShaderProgram {
    unsigned program = 0;
    int model = -1, viewProj = -1, normalMatrix = -1, cameraPos = -1, color = -1, mainTex = -1,
        mainTexST = -1, lightDir = -1, lightColor = -1, ambient = -1, invViewProj = -1,
        fullscreen = -1;
    std::unordered_map<std::string, int> custom; // material properties by name
    int location(const std::string& uniform);
};

class Shader {
public:
    Shader(std::string name, std::vector<ShaderPass> passes, int renderQueue,
           std::vector<ShaderProperty> properties = {});
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // A built-in or added shader; null (and one log line) for an unknown name.
    static Shader* find(std::string_view name);
    // Makes a shader findable by its name (replacing one of the same name).
    static Shader* add(std::unique_ptr<Shader> shader);

    const std::string& name() const { return name_; }
    int renderQueue() const { return renderQueue_; }
    const std::vector<ShaderPass>& passes() const { return passes_; }
    const std::vector<ShaderProperty>& properties() const { return properties_; }
    const ShaderProperty* property(std::string_view name) const;

    // The pass compiled for the running context; null when it does not compile (logged once).
    ShaderProgram* program(size_t pass);

private:
    std::string name_;
    std::vector<ShaderPass> passes_;
    int renderQueue_;
    std::vector<ShaderProperty> properties_;
    std::vector<ShaderProgram> programs_;
    unsigned long long programGeneration_ = 0;
    bool failed_ = false;
};

// The built-in shaders, made once (Shader::find calls it).
void addBuiltinShaders();

} // namespace bv
