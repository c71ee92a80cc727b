/*
 * Restores the saved settings at start by passing each stored value through its PublicValue
 * setter, then begins the music and keeps its object across scene changes. After that, update only
 * follows the back key, using isExit for "one release seen" and isTime for the seconds since.
 */
#include "app/frame/PublicDataLoad.h"

#include "app/frame/AppState.h"
#include "app/frame/DateTimeText.h"
#include "app/frame/DinoStates.h"
#include "app/frame/IntListText.h"
#include "app/frame/PublicValue.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace brimvale {

// Caption and narration numbers part ways after Chinese: caption 4 is traditional Chinese, which
// has no narration number, so Japanese gives 5 and 4. A language outside the table gives 0 for
// both.
DeviceLanguageNumbers PublicDataLoad::AnalyzeSystemLanguage() {
    struct Row {
        const char* name;
        int32_t caption, narration;
    };
    static constexpr Row rows[] = {{"Korean", 1, 1},   {"English", 2, 2},    {"Chinese", 3, 3},
                                   {"Japanese", 5, 4}, {"Indonesian", 6, 5}, {"Thai", 7, 6},
                                   {"German", 8, 7},   {"Russian", 9, 8},    {"Spanish", 10, 9},
                                   {"Arabic", 11, 10}};
    std::string device = bv::Platform::deviceLanguage();
    for (const Row& r : rows)
        if (device == r.name)
            return {r.caption, r.narration};
    return {};
}

void PublicDataLoad::start() {
    PublicValue::isFirstMain = true;
    dinoSelectCheck = false;
    PublicValue::SetCurrentVersion(bv::Prefs::getInt("Version", 0));
    // a process that started in another scene has read the lists already
    ensureStoredListsRestored();
    // The stored text is read before the setter replaces it with the present time, so LastTime
    // keeps the earlier run's moment. With nothing stored it becomes 25 hours ago, more than a
    // full day back.
    PublicValue::SetLastTime(
        bv::Prefs::getString("LastTime", formatDateTime(nowSeconds() - 25 * 3600)));
    PublicValue::SetMultiText(bv::Prefs::getInt("TextNum", AnalyzeSystemLanguage().caption));
    PublicValue::SetMultiNarration(
        bv::Prefs::getInt("NarrationNum", AnalyzeSystemLanguage().narration));
    // 1 means on and 2 means off; 0, the default for a missing key, counts as on. Other numbers
    // leave the setting as it is.
    int bgmSetting = bv::Prefs::getInt("BGM", 0);
    if (bgmSetting == 0 || bgmSetting == 1)
        PublicValue::SetBGMCheck(true);
    else if (bgmSetting == 2)
        PublicValue::SetBGMCheck(false);
    audioSet(0, PublicValue::soundCheck);
    bv::Engine::current().scenes().dontDestroyOnLoad(&gameObject());
}

void PublicDataLoad::update() {
    bool released = bv::Input::getKeyUp("Escape");
    if (isExit) {
        isTime += bv::Time::deltaTime();
        // After three seconds without a second release the wait is dropped, and a later release
        // counts as the first again.
        if (isTime > 3.0f) {
            isExit = false;
            isTime = 0;
        }
        if (released)
            bv::Engine::current().quit();
    } else if (released) {
        isExit = true;
    }
}

void PublicDataLoad::audioSet(int num, bool flag) {
    auto* source = getComponent<bv::AudioSource>();
    if (!source) {
        bv::Log::info("PublicDataLoad has no audio source");
        return;
    }
    if (num < 0 || num >= static_cast<int>(bgm.size())) {
        bv::Log::info("PublicDataLoad has no music clip " + std::to_string(num));
        return;
    }
    // The clip is replaced even when flag is false, so the source holds the requested music while
    // stopped.
    source->setClip(bgm[static_cast<size_t>(num)]);
    if (flag)
        source->play();
    else
        source->stop();
}

} // namespace brimvale
