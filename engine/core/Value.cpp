/*
 * Turns a Value into text by visiting it with one overload per alternative of the variant.
 */
#include "engine/core/Value.h"

#include "engine/core/GameObject.h"

namespace bv {

std::string valueToString(const Value& v) {
    struct V {
        std::string operator()(std::monostate) const { return "none"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        // std::to_string prints a float with six decimals, so 0.5f becomes "0.500000".
        std::string operator()(float f) const { return std::to_string(f); }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(Vec3 p) const {
            return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                   std::to_string(p.z) + ")";
        }
        // A null object gives "null", which stays distinct from the "none" of an empty Value.
        std::string operator()(GameObject* g) const { return g ? g->name() : "null"; }
    };
    return std::visit(V{}, v);
}

} // namespace bv
