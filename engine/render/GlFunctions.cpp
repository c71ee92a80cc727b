/*
 * Defines the GL function pointers, fills them through a loader the caller supplies, and builds
 * two small kinds of GL object on top of them. The pointers start out null, so loadFunctions has
 * to succeed before makeWhiteTexture or compileShader runs. Both helpers return a GL name that the
 * caller then owns and has to delete.
 */
#include "engine/render/GlFunctions.h"

#include "engine/core/Log.h"

namespace bv::gl {

#define BV_GL_DEFINE(type, name) type name = nullptr;
BV_GL_FUNCTIONS(BV_GL_DEFINE)
#undef BV_GL_DEFINE
PFNGLTEXSTORAGE2DPROC TexStorage2D = nullptr;

// Stops at the first required name that is absent: pointers before it are already replaced, those
// after it keep their old values. `missing` receives a string literal, so it stays valid after the
// call.
bool loadFunctions(ProcLoader load, const char** missing) {
#define BV_GL_LOAD(type, name)                                                                     \
    name = reinterpret_cast<type>(load("gl" #name));                                               \
    if (!name) {                                                                                   \
        if (missing)                                                                               \
            *missing = "gl" #name;                                                                 \
        return false;                                                                              \
    }
    BV_GL_FUNCTIONS(BV_GL_LOAD)
#undef BV_GL_LOAD
    TexStorage2D = reinterpret_cast<PFNGLTEXSTORAGE2DPROC>(load("glTexStorage2D"));
    // True does not promise TexStorage2D, which may still be null.
    return true;
}

unsigned makeWhiteTexture() {
    unsigned tex = 0;
    GenTextures(1, &tex);
    BindTexture(GL_TEXTURE_2D, tex);
    const uint8_t px[4] = {255, 255, 255, 255};
    TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // The default minifying filter expects mipmaps; with only level 0 present the texture would be
    // incomplete and would not sample as white.
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return tex;
}

unsigned compileShader(GLenum stage, const char* source, const std::string& what) {
    unsigned s = CreateShader(stage);
    // The null length array makes GL read up to the terminating zero.
    ShaderSource(s, 1, &source, nullptr);
    CompileShader(s);
    GLint ok = 0;
    GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        GetShaderInfoLog(s, sizeof log, nullptr, log);
        Log::info(what + " does not compile: " + log);
        DeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace bv::gl
