/*
 * Implements the setters, guarded lookups and language tables behind the shared state. Setters for
 * stored values change the static member and write its preference in the same call, while
 * SetDinosArray changes memory only. Two free functions turn language numbers into a table offset
 * or a clip suffix.
 */
#include "app/frame/PublicValue.h"

#include <array>

#include "app/frame/AppState.h"
#include "app/frame/DateTimeText.h"
#include "app/frame/IntListText.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/text/TextLanguage.h"
#include "engine/ui/UI.h"

namespace brimvale {

void PublicValue::SetCurrentVersion(int32_t flag) {
    CurrentVersion = flag;
    bv::Prefs::setInt("Version", flag);
}

// Copies one entry out of a text table. A negative or too large number, or a table that is still
// empty, logs a line starting with `what` and gives an empty text.
static std::string entryOf(const std::vector<std::string>& table, int32_t flag, const char* what) {
    if (flag < 0 || static_cast<size_t>(flag) >= table.size()) {
        bv::Log::info(std::string(what) + " entry " + std::to_string(flag) + " does not exist");
        return {};
    }
    return table[static_cast<size_t>(flag)];
}

std::string PublicValue::GetDinoNames(int32_t flag) {
    return entryOf(DinoNames, flag, "DinoNames");
}
std::string PublicValue::GetDinoExplain(int32_t flag) {
    return entryOf(DinoExp, flag, "DinoExp");
}

void PublicValue::SetOnDinos(int32_t index, int32_t flag) {
    if (index < 0 || index >= static_cast<int32_t>(OnDinos.size())) {
        bv::Log::info("SetOnDinos: " + std::to_string(index) + " is not a dino index");
        return;
    }
    // The full list is written back below, so saved entries have to be in memory before one of
    // them changes.
    ensureStoredListsRestored();
    OnDinos[static_cast<size_t>(index)] = flag;
    writeIntList("OnDinos", OnDinos);
}

int32_t PublicValue::GetOnDinos(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(OnDinos.size()))
        return 0;
    return OnDinos[static_cast<size_t>(index)];
}

void PublicValue::SetDinosArray(std::vector<int32_t> flag) {
    OnDinos = std::move(flag);
}

void PublicValue::SetLastTime(const std::string& flag) {
    // Memory and store differ after this call: callers still see the time passed in, while the
    // preference already holds the present time for the next run.
    LastTime = flag;
    bv::Prefs::setString("LastTime", formatDateTime(nowSeconds()));
}

void PublicValue::SetMultiText(int32_t flag) {
    MultiText = flag;
    // labels pick the glyph forms of the caption language (Chinese scripts, Japanese)
    bv::UI::setDefaultLanguage(bv::textLanguageForCaption(flag));
    bv::Prefs::setInt("TextNum", flag);
}

void PublicValue::SetMultiNarration(int32_t flag) {
    MultiNarration = flag;
    bv::Prefs::setInt("NarrationNum", flag);
}

void PublicValue::SetBGMCheck(bool flag) {
    soundCheck = flag;
    // Off is stored as 2 rather than 0, because PublicDataLoad reads a missing key as 0 and takes
    // that as on.
    bv::Prefs::setInt("BGM", flag ? 1 : 2);
}

// Gives the offset to add to a dino index. Japanese is caption 5 and starts at 60, so dino 3 is
// entry 63; caption 4, traditional Chinese, starts at 120, out of numeric order.
int32_t captionBlockBase(int32_t c) {
    // blocks are stored Korean, English, Chinese (simplified), Japanese, Indonesian, Thai,
    // Chinese (traditional), German, Russian, Spanish, Arabic
    static constexpr std::array<int32_t, 12> base = {-1, 0,   20,  40,  120, 60,
                                                     80, 100, 140, 160, 180, 200};
    if (c < 1 || c > 11)
        return -1;
    return base[static_cast<size_t>(c)];
}

// Slot 0 is a filler so that the number indexes directly. These are narration numbers: 4 gives
// "_Jp", although Japanese is caption 5.
std::string narrationSuffix(int32_t n) {
    static const std::array<const char*, 11> suffix = {"",    "_Kr", "_En", "_Cn", "_Jp", "_In",
                                                       "_Ta", "_De", "_Rs", "_Sp", "_Ar"};
    if (n < 1 || n > 10)
        return {};
    return suffix[static_cast<size_t>(n)];
}

} // namespace brimvale
