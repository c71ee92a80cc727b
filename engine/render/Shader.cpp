/*
 * Keeps a process-wide table of shaders by name and turns their GLSL into linked programs on
 * demand. find() has the built-in shaders added before it looks, and add() fills the same table
 * under the same lock. program() builds all passes together for the current GL context generation
 * and keeps them, with their uniform locations, until the generation changes. It makes GL calls,
 * so it belongs on the thread that holds the context.
 */
#include "engine/render/Shader.h"

#include <map>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlFunctions.h"

namespace bv {
namespace {

std::map<std::string, std::unique_ptr<Shader>, std::less<>>& registry() {
    static std::map<std::string, std::unique_ptr<Shader>, std::less<>> r;
    return r;
}
// Recursive because find() holds the lock while it calls addBuiltinShaders(), so add() can lock
// again on the same thread without a deadlock.
std::recursive_mutex& registryMutex() {
    static std::recursive_mutex m;
    return m;
}

// GLSL 330 core; the bodies also compile as ES 3.00 behind "#version 300 es" and precisions.
const char* glslHeader() {
    return "#version 330 core\n";
}

unsigned compileStage(GLenum stage, const std::string& body, const std::string& shaderName) {
    const std::string source = std::string(glslHeader()) + body;
    return gl::compileShader(stage, source.c_str(), "Shader \"" + shaderName + "\"");
}

} // namespace

int ShaderProgram::location(const std::string& uniform) {
    auto it = custom.find(uniform);
    if (it != custom.end())
        return it->second;
    int loc = gl::GetUniformLocation(program, uniform.c_str());
    // A name the program lacks is stored too, as -1, so the driver is asked once per name.
    custom.emplace(uniform, loc);
    return loc;
}

Shader::Shader(std::string name, std::vector<ShaderPass> passes, int renderQueue,
               std::vector<ShaderProperty> properties)
    : name_(std::move(name)), passes_(std::move(passes)), renderQueue_(renderQueue),
      properties_(std::move(properties)) {}

Shader::~Shader() {
    // GL names mean something only in the context that made them; under a newer one the same
    // number could be another object.
    if (programGeneration_ == GlContext::generation() && GlContext::alive())
        for (auto& p : programs_)
            if (p.program)
                gl::DeleteProgram(p.program);
}

Shader* Shader::find(std::string_view name) {
    std::lock_guard lock(registryMutex());
    addBuiltinShaders();
    auto it = registry().find(name);
    if (it == registry().end()) {
        Log::info("Shader \"" + std::string(name) + "\" not found");
        return nullptr;
    }
    return it->second.get();
}

Shader* Shader::add(std::unique_ptr<Shader> shader) {
    std::lock_guard lock(registryMutex());
    Shader* raw = shader.get();
    // Replacing a shader of the same name destroys the old one, so pointers find() gave out for it
    // end here.
    registry()[raw->name()] = std::move(shader);
    return raw;
}

const ShaderProperty* Shader::property(std::string_view name) const {
    for (auto& p : properties_)
        if (p.name == name)
            return &p;
    return nullptr;
}

ShaderProgram* Shader::program(size_t pass) {
    if (!GlContext::alive() || pass >= passes_.size())
        return nullptr;
    if (programGeneration_ != GlContext::generation()) {
        // The old programs went with their context, so they are dropped without GL deletes. The
        // generation is recorded before compiling, which keeps a broken shader from being compiled
        // and logged again on each call.
        programs_.clear();
        failed_ = false;
        programGeneration_ = GlContext::generation();
        for (const ShaderPass& p : passes_) {
            ShaderProgram prog;
            unsigned vs = compileStage(GL_VERTEX_SHADER, p.vertexSource, name_);
            unsigned fs = vs ? compileStage(GL_FRAGMENT_SHADER, p.fragmentSource, name_) : 0;
            if (vs && fs) {
                prog.program = gl::CreateProgram();
                gl::AttachShader(prog.program, vs);
                gl::AttachShader(prog.program, fs);
                gl::LinkProgram(prog.program);
                GLint ok = 0;
                gl::GetProgramiv(prog.program, GL_LINK_STATUS, &ok);
                if (!ok) {
                    char log[2048] = {};
                    gl::GetProgramInfoLog(prog.program, sizeof log, nullptr, log);
                    Log::info("Shader \"" + name_ + "\" does not link: " + log);
                    gl::DeleteProgram(prog.program);
                    prog.program = 0;
                }
            }
            // A shader attached to a linked program is only marked here and goes when the program
            // is deleted.
            if (vs)
                gl::DeleteShader(vs);
            if (fs)
                gl::DeleteShader(fs);
            if (!prog.program) {
                failed_ = true;
            } else {
                auto loc = [&](const char* n) { return gl::GetUniformLocation(prog.program, n); };
                prog.model = loc("u_model");
                prog.viewProj = loc("u_viewProj");
                prog.normalMatrix = loc("u_normalMatrix");
                prog.cameraPos = loc("u_cameraPos");
                prog.color = loc("u_color");
                prog.mainTex = loc("u_mainTex");
                prog.mainTexST = loc("u_mainTexST");
                prog.lightDir = loc("u_lightDir");
                prog.lightColor = loc("u_lightColor");
                prog.ambient = loc("u_ambient");
                prog.invViewProj = loc("u_invViewProj");
                prog.fullscreen = loc("u_fullscreen");
                // glUniform1i writes to the program in use, so this one must be made current
                // first; it stays current afterwards.
                gl::UseProgram(prog.program);
                if (prog.mainTex >= 0)
                    gl::Uniform1i(prog.mainTex, 0);
            }
            // A failed pass is stored as well, so that indices match passes_.
            programs_.push_back(std::move(prog));
        }
    }
    // One broken pass disables the whole shader: if pass 1 of 2 fails, program(0) returns null
    // too.
    if (failed_ || !programs_[pass].program)
        return nullptr;
    return &programs_[pass];
}

} // namespace bv
