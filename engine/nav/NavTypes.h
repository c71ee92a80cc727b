#pragma once
// Registers the navigation components and their scene-file fields with the TypeRegistry.

namespace bv {
void registerNavTypes();
}
