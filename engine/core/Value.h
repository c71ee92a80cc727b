#pragma once
// The argument of an operation called by name (a button passes nothing, a dropdown its index,
// a toggle its state, a slider its value, a tween completion an optional parameter).

#include <string>
#include <variant>

#include "engine/core/Math.h"

namespace bv {

class GameObject;

using Value = std::variant<std::monostate, bool, int, float, std::string, Vec3, GameObject*>;

std::string valueToString(const Value& v);

} // namespace bv
