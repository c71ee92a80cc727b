/*
 * Builds the text service, loading system fonts only when asked to.
 */
#include "engine/text/TextEngine.h"

namespace bv {

TextEngine::TextEngine(const Options& options)
    : atlas_(options.atlasPageSize), layouter_(fonts_, atlas_) {
    if (options.systemFonts)
        fonts_.loadSystemFonts();
}

} // namespace bv
