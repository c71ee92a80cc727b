/*
 * The name comes from the table entry at language block start plus dinosaur number, and an
 * unchanged name is not set again.
 */
#include "app/world/ChangeDinoName.h"

#include "app/frame/PublicValue.h"
#include "engine/ui/Label.h"

namespace brimvale {

void ChangeDinoName::update() {
    const int32_t base = captionBlockBase(PublicValue::MultiText);
    auto* label = getComponent<bv::Label>();
    if (base < 0 || !label)
        return;
    std::string name = PublicValue::GetDinoNames(PublicValue::DinoNumber + base);
    if (label->text != name)
        label->setText(std::move(name));
}

} // namespace brimvale
