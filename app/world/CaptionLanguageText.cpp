/*
 * Checks the caption language on each update, so a change shows without any notification.
 */
#include "app/world/CaptionLanguageText.h"

#include "app/frame/PublicValue.h"
#include "engine/ui/Label.h"

namespace brimvale {

void CaptionLanguageText::update() {
    auto* label = getComponent<bv::Label>();
    if (!label || texts.empty())
        return;
    const int n = PublicValue::MultiText;
    // With three texts, language 7 falls back to entry 1; with a single text, entry 0 is used.
    size_t entry = n >= 1 && n <= static_cast<int>(texts.size()) ? size_t(n - 1) : 1;
    if (entry >= texts.size() || texts[entry].empty())
        entry = texts.size() > 1 ? 1 : 0;
    if (label->text != texts[entry])
        label->setText(texts[entry]);
}

} // namespace brimvale
