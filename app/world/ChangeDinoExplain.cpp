/*
 * Finds the text by adding the caption language's block start to the dinosaur's number, and calls
 * setText only when the text differs from what the label holds.
 */
#include "app/world/ChangeDinoExplain.h"

#include "app/frame/PublicValue.h"
#include "engine/ui/Label.h"

namespace brimvale {

void ChangeDinoExplain::update() {
    const int32_t base = captionBlockBase(PublicValue::MultiText);
    auto* label = getComponent<bv::Label>();
    if (base < 0 || !label)
        return;
    std::string text = PublicValue::GetDinoExplain(PublicValue::DinoNumber + base);
    if (label->text != text)
        label->setText(std::move(text));
}

} // namespace brimvale
