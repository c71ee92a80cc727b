/*
 * Moves the app's static, process-wide values between the preference store, the content file and
 * memory. restoreStoredState goes through ensureStoredListsRestored, which remembers the store
 * generation it last read so that repeated calls leave the lists in memory alone. resetAppState
 * forgets that generation along with the values, so the next call reads the store again. The
 * dinosaur texts take a separate path through loadDinoContent, and the reset does not touch them.
 */
#include "app/frame/AppState.h"

#include <optional>

#include "app/frame/DinoStates.h"
#include "app/frame/InitSceneManager.h"
#include "app/frame/IntListText.h"
#include "app/frame/PublicDataLoad.h"
#include "app/frame/PublicValue.h"
#include "app/frame/ScenesManager.h"
#include "app/menu/HelpManager.h"
#include "app/stage/GameManager.h"
#include "content/dinos/DinoContent.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Label.h"

namespace brimvale {
namespace {
// the store generation the lists in memory came from; none before the first restore
std::optional<unsigned long long> g_listsFrom;
} // namespace

void ensureStoredListsRestored() {
    // An empty g_listsFrom differs from every generation, so the first call reads; later calls
    // reread only after Prefs reports another generation, and then replace whatever the lists
    // hold.
    if (g_listsFrom == bv::Prefs::generation())
        return;
    PublicValue::OnDinos = readIntList("OnDinos", 0, DinoSpeciesCount);
    DinoStates::hunger = readIntList("DinoHunger", 0, DinoSpeciesCount);
    g_listsFrom = bv::Prefs::generation();
}

void restoreStoredState() {
    ensureStoredListsRestored();
    const DeviceLanguageNumbers device = PublicDataLoad::AnalyzeSystemLanguage();
    // The device language only supplies the defaults: a number already in the store wins.
    PublicValue::MultiText = bv::Prefs::getInt("TextNum", device.caption);
    PublicValue::MultiNarration = bv::Prefs::getInt("NarrationNum", device.narration);
    int bgm = bv::Prefs::getInt("BGM", 0);
    // 0 (also the result when nothing is stored) and 1 make soundCheck true, 2 makes it false;
    // another number leaves it as it was.
    if (bgm == 0 || bgm == 1 || bgm == 2)
        PublicValue::soundCheck = bgm != 2;
}

bool loadDinoContent(const std::string& path) {
    std::string file =
        path.empty() ? bv::Paths::join(bv::Paths::assetDir(), "text/dinos.json") : path;
    // Loading into a local keeps a half-read file out of the public tables. A failure still clears
    // both, including texts from an earlier successful load.
    DinoTables tables;
    std::string error;
    if (!loadDinoTables(file, tables, error)) {
        bv::Log::info("Dinosaur texts not loaded from " + file + ": " + error);
        PublicValue::DinoNames.clear();
        PublicValue::DinoExp.clear();
        return false;
    }
    PublicValue::DinoNames = std::move(tables.names);
    PublicValue::DinoExp = std::move(tables.explanations);
    return true;
}

void resetAppState() {
    PublicValue::CurrentVersion = 0;
    PublicValue::isFirstMain = false;
    PublicValue::SceneNumber = 0;
    PublicValue::PreSceneNumber = 0;
    PublicValue::DinoNumber = 0;
    PublicValue::width = 0;
    PublicValue::height = 0;
    PublicValue::OnDinos.assign(DinoSpeciesCount, 0);
    PublicValue::bFromARToWorld = false;
    PublicValue::LastTime.clear();
    PublicValue::MultiText = 0;
    PublicValue::MultiNarration = 0;
    PublicValue::soundCheck = false;
    DinoStates::hunger.assign(DinoSpeciesCount, 0);
    DinoStates::dinoNotification.assign(DinoSpeciesCount, 0);
    PublicDataLoad::stageLoad = 0;
    PublicDataLoad::startMode = false;
    PublicDataLoad::dinoNum = 0;
    PublicDataLoad::dinoSelectCheck = false;
    // Without this, the next ensureStoredListsRestored would find the generation unchanged and
    // keep the zeros assigned above.
    g_listsFrom.reset();
    HelpManager::helpMode = false;
    GameManager::SetStage = GameManager::A;
}

void registerFrameTypes() {
    auto& r = bv::TypeRegistry::instance();
    r.add<PublicDataLoad>("PublicDataLoad").field("bgm", &PublicDataLoad::bgm);
    r.add<DinoStates>("DinoStates");
    r.add<InitSceneManager>("InitSceneManager");
    r.add<DebugForRelease>("DebugForRelease");
    r.add<ScenesManager>("ScenesManager")
        .field("label1", &ScenesManager::label1)
        .field("label2", &ScenesManager::label2)
        .field("label3", &ScenesManager::label3)
        .field("rootObj", &ScenesManager::rootObj)
        .field("loading", &ScenesManager::loading);
}

} // namespace brimvale
