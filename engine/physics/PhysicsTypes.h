#pragma once
// Registers the physics components and their scene-file fields with the TypeRegistry.

namespace bv {
void registerPhysicsTypes();
}
