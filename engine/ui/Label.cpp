#include "engine/ui/Label.h"

#include "engine/core/TypeRegistry.h"

namespace bv {

void registerLabelType() {
    TypeRegistry::instance()
        .add<Label>("Label")
        .field("text", &Label::text)
        .field("fontSize", &Label::fontSize)
        .field("color", &Label::color)
        .field("maxWidth", &Label::maxWidth)
        .op("SetText", &Label::setText);
}

} // namespace bv
