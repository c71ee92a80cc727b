/*
 * Ties two component types and the members listed for them to string keys in the shared
 * TypeRegistry, through member pointers. The keys are plain strings, so renaming a member in C++
 * leaves its key as it was.
 */
#include "engine/ar/ArTypes.h"

#include "engine/ar/ArStatusDisplay.h"
#include "engine/ar/ImageTargetBehaviour.h"
#include "engine/core/TypeRegistry.h"

namespace bv {

void registerArTypes() {
    auto& r = TypeRegistry::instance();
    r.add<ImageTargetBehaviour>("ImageTargetBehaviour")
        .field("targetName", &ImageTargetBehaviour::targetName)
        .field("width", &ImageTargetBehaviour::width)
        .field("height", &ImageTargetBehaviour::height)
        .field("dataset", &ImageTargetBehaviour::dataset);
    r.add<ArStatusDisplay>("ArStatusDisplay")
        .field("noCamera", &ArStatusDisplay::noCamera)
        .field("whileTracking", &ArStatusDisplay::whileTracking);
}

} // namespace bv
