/*
 * Looks the explanation up at the dinosaur's number plus the start of the language's block, and
 * leaves the text mesh untouched while its text already matches.
 */
#include "app/world/ChangeDinoExplainTextMesh.h"

#include "app/frame/PublicValue.h"
#include "engine/ui/TextMesh.h"

namespace brimvale {

void ChangeDinoExplainTextMesh::update() {
    const int32_t base = captionBlockBase(PublicValue::MultiText);
    auto* label = getComponent<bv::TextMesh>();
    if (base < 0 || !label)
        return;
    std::string text = PublicValue::GetDinoExplain(PublicValue::DinoNumber + base);
    if (label->text != text)
        label->setText(std::move(text));
}

} // namespace brimvale
