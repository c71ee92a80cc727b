#pragma once
// One text engine with the system fonts for the whole test program (opening them is the slow
// part), and small helpers to read layouts.

#include "engine/text/FontFace.h"
#include "engine/text/TextEngine.h"

#include <algorithm>
#include <string>

namespace bv::test {

inline TextEngine& systemText() {
    static TextEngine engine;
    return engine;
}

inline std::string familyOf(int face) {
    return systemText().fonts().face(face).family();
}

inline float quadCenterX(const GlyphQuad& q) {
    return (q.x0 + q.x1) / 2;
}

} // namespace bv::test
