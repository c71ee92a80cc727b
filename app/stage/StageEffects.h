#pragma once
// Creating an effect template where a pickup stands.

#include <string>

#include "engine/core/Math.h"

namespace bv {
class GameObject;
}

namespace brimvale {

// templates/<name>.json as a root of the active scene at that pose; null when the name is empty
// or the template cannot be built (logged by the loader).
bv::GameObject* spawnEffect(const std::string& templateName, bv::Vec3 position, bv::Quat rotation);

} // namespace brimvale
