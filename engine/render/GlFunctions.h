/*
 * Keeps one list of OpenGL entry points and turns it into namespace-scope function pointers named
 * like the GL calls without their "gl" prefix. The list is an X-macro: it is expanded here into
 * extern declarations, and in GlFunctions.cpp into null definitions and again into the loading
 * code, so the three stay in step. The pointers are mutable state shared by the whole program.
 * loadFunctions has to return true before makeWhiteTexture, compileShader or other code calls
 * through them, because calling a null pointer is undefined behaviour. TexStorage2D stands outside
 * the list because loading tolerates its absence.
 */
#pragma once
// The OpenGL entry points the renderer uses, loaded at run time from the current context's
// provider (SDL or EGL). Internal to engine/render: only its sources include this header.

#include <GL/glcorearb.h>

#include <string>

namespace bv::gl {

// An X(type, name) pair gives the pointer type from glcorearb.h and the function name without
// "gl". The name serves as the C++ identifier and, turned into a string, as the lookup key:
// X(PFNGLVIEWPORTPROC, Viewport) yields gl::Viewport and a lookup of "glViewport". A misspelt name
// therefore compiles and only fails at load time. The type has to match the function, since the
// loader's reinterpret_cast would accept a wrong one silently. An entry in this list is required:
// a null lookup makes loadFunctions return false, so a function that some supported contexts lack
// belongs outside it, as TexStorage2D does.
#define BV_GL_FUNCTIONS(X)                                                                         \
    X(PFNGLGETERRORPROC, GetError)                                                                 \
    X(PFNGLGETSTRINGPROC, GetString)                                                               \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                           \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                 \
    X(PFNGLSCISSORPROC, Scissor)                                                                   \
    X(PFNGLENABLEPROC, Enable)                                                                     \
    X(PFNGLDISABLEPROC, Disable)                                                                   \
    X(PFNGLCLEARPROC, Clear)                                                                       \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                             \
    X(PFNGLCLEARDEPTHPROC, ClearDepth)                                                             \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                               \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                               \
    X(PFNGLCOLORMASKPROC, ColorMask)                                                               \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                               \
    X(PFNGLCULLFACEPROC, CullFace)                                                                 \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                               \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                           \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                             \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                                             \
    X(PFNGLFINISHPROC, Finish)                                                                     \
    X(PFNGLFLUSHPROC, Flush)                                                                       \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                           \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                     \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                           \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                             \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                                       \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                       \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                                     \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                       \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                   \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                             \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                   \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                         \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                   \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                     \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                                   \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                 \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                           \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                 \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                           \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                             \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                       \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                             \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                             \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                                       \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                   \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                             \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                   \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                   \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                           \
    X(PFNGLVERTEXATTRIB4FPROC, VertexAttrib4f)                                                     \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                                         \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                             \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                         \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                         \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                       \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                           \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                 \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                         \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                       \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                         \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                           \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                         \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                               \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                       \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                             \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                             \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                               \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                               \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                                               \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                               \
    X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                                                 \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)

// Turns one entry into a declaration without storage: (PFNGLCLEARPROC, Clear) becomes "extern
// PFNGLCLEARPROC Clear;". Without extern, each source including this header would define the
// variable itself and the link would fail on duplicate symbols. The semicolon sits inside the
// macro because nothing but white space separates the list's entries. The helper is needed for the
// next line alone and is undefined right after it, while BV_GL_FUNCTIONS has to stay defined
// because GlFunctions.cpp expands it twice more.
#define BV_GL_DECLARE(type, name) extern type name;
// The declarations land in bv::gl, so code in bv writes gl::Clear(mask) as if calling a function,
// although it goes through a variable. The namespace also keeps short names such as Enable, Flush
// or Finish from colliding with others at global scope. There is one set of pointers for the
// program rather than one per context, so a later loadFunctions call replaces the addresses for
// all users at once. A new required entry point takes one more line in the list: its declaration,
// definition and loading follow from that.
BV_GL_FUNCTIONS(BV_GL_DECLARE)
#undef BV_GL_DECLARE

using ProcLoader = void* (*)(const char* name);

// Fills every entry from `load`; false (and the missing name in `missing`) when one is absent.
bool loadFunctions(ProcLoader load, const char** missing);

// Entry points a context may lack (null then): immutable texture storage is core only from 4.2.
extern PFNGLTEXSTORAGE2DPROC TexStorage2D;

// A 1x1 opaque white texture: what untextured draws sample.
unsigned makeWhiteTexture();

// One shader stage from its whole source; 0 when it does not compile, with a log line that
// starts with `what` ("Shader \"Standard\"").
unsigned compileShader(GLenum stage, const char* source, const std::string& what);

} // namespace bv::gl
