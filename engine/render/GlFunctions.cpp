#include "engine/render/GlFunctions.h"

#include <string>

namespace bv::gl {

#define BV_GL_DEFINE(type, name) type name = nullptr;
BV_GL_FUNCTIONS(BV_GL_DEFINE)
#undef BV_GL_DEFINE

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
    return true;
}

} // namespace bv::gl
