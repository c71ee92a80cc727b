/*
 * Fills the shared type registry with the stage game's components, tying each name to a C++ type
 * and its fields and operations to member pointers. The strings are separate from the C++
 * identifiers, so renaming a member does not rename its entry, and data that uses the old string
 * depends on it staying. Members that a component works out for itself at run time are left out.
 * The engine headers supply full definitions of types that component headers only forward-declare,
 * such as Sprite in StageManager.h.
 */
#include "app/stage/StageTypes.h"

#include "app/stage/AlphaBetRotation.h"
#include "app/stage/AlphabetSetting.h"
#include "app/stage/BtnEvent.h"
#include "app/stage/BtnEventSound.h"
#include "app/stage/BtnEventUi.h"
#include "app/stage/CoinEvent.h"
#include "app/stage/DestroyAuto.h"
#include "app/stage/GameManager.h"
#include "app/stage/GasLeakEvent.h"
#include "app/stage/MoveCharacterToRotation.h"
#include "app/stage/Planet.h"
#include "app/stage/StageLayout.h"
#include "app/stage/StageManager.h"
#include "app/stage/StageModel.h"
#include "app/stage/TrapEvent.h"
#include "app/stage/TreasureChestEvent.h"
#include "app/stage/WalkPlayer.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/UIImage.h"

namespace brimvale {

// One registration per component and field, read as a table; splitting it would only scatter it.
void registerStageTypes() {
    // Held by reference so that the entries land in the shared instance and not in a local copy.
    auto& r = bv::TypeRegistry::instance();
    // Each chain describes one component up to its semicolon. Field names belong to their
    // component, so effect01 or btnActive-like names can recur under other types without clashing.
    r.add<BtnEvent>("BtnEvent")
        .field("btnActive", &BtnEvent::btnActive)
        .field("audioBtn", &BtnEvent::audioBtn)
        .op("Click", &BtnEvent::Click);
    r.add<BtnEventUi>("BtnEventUi")
        .field("alphabetInt", &BtnEventUi::alphabetInt)
        .op("Click", &BtnEventUi::Click);
    r.add<BtnEventSound>("BtnEventSound").op("AudioPlay", &BtnEventSound::AudioPlay);

    // The order inside these lists matters: stageImg and the three alphabet lists share one index
    // per letter, and stagePageList must hold the three pages before the selection screen. The
    // progress is not a field, because start reads it from the store.
    r.add<StageManager>("StageManager")
        .field("stageImg", &StageManager::stageImg)
        .field("stageBtnImg", &StageManager::stageBtnImg)
        .field("alphabet_On_img", &StageManager::alphabet_On_img)
        .field("alphabet_Off_img", &StageManager::alphabet_Off_img)
        .field("alphabet_start_img", &StageManager::alphabet_start_img)
        .field("stagePageList", &StageManager::stagePageList)
        .field("stageSelectBtn", &StageManager::stageSelectBtn)
        .op("StageImgSet", &StageManager::StageImgSet)
        .op("ButtonEvent", &StageManager::ButtonEvent);

    // The stage to play is not among these fields: StageManager::ButtonEvent puts it in the static
    // GameManager::SetStage before the scene changes. AlphabetEvent is no operation here either;
    // chests call it directly in C++. Spellings such as "missioonSound" and "DionPosSet" are the
    // registered names, so correcting one means correcting its users too.
    r.add<GameManager>("GameManager")
        .field("alphabetSound", &GameManager::alphabetSound)
        .field("alphabet_On_img", &GameManager::alphabet_On_img)
        .field("alphabet_Off_img", &GameManager::alphabet_Off_img)
        .field("stageItemObject", &GameManager::stageItemObject)
        .field("startPos", &GameManager::startPos)
        .field("stageImg", &GameManager::stageImg)
        .field("stageSound", &GameManager::stageSound)
        .field("dino", &GameManager::dino)
        .field("dinoDummy", &GameManager::dinoDummy)
        .field("alphabetObj", &GameManager::alphabetObj)
        .field("missionClearPanel", &GameManager::missionClearPanel)
        .field("missionImg", &GameManager::missionImg)
        .field("missioonSound", &GameManager::missioonSound)
        .field("joystick", &GameManager::joystick)
        .field("alphabetUiPrefab", &GameManager::alphabetUiPrefab)
        .field("canvas", &GameManager::canvas)
        .field("skyImg", &GameManager::skyImg)
        .field("skyMaterial", &GameManager::skyMaterial)
        .field("stageMap", &GameManager::stageMap)
        .field("pointList", &GameManager::pointList)
        .field("coin", &GameManager::coin)
        .field("blackOutObject", &GameManager::blackOutObject)
        .op("StageLoad", &GameManager::StageLoad)
        .op("DionPosSet", &GameManager::DionPosSet)
        .op("AlphabetUISet", &GameManager::AlphabetUISet)
        .op("ItemCheckSet", &GameManager::ItemCheckSet)
        .op("SoundUi", &GameManager::SoundUi)
        .op("ButtonEvent", &GameManager::ButtonEvent);

    r.add<AlphabetSetting>("AlphabetSetting").field("AlphabetSet", &AlphabetSetting::AlphabetSet);
    // effect01 is a template name, while effect02 points to an object that is switched on. The
    // open state is not registered, so a chest starts closed; EfSource may stay unset, since the
    // chest then looks for its own source.
    r.add<TreasureChestEvent>("TreasureChestEvent")
        .field("effect01", &TreasureChestEvent::effect01)
        .field("effect02", &TreasureChestEvent::effect02)
        .field("SetAlphabet", &TreasureChestEvent::SetAlphabet)
        .field("checkNum", &TreasureChestEvent::checkNum)
        .field("Efsound", &TreasureChestEvent::Efsound)
        .field("EfSource", &TreasureChestEvent::EfSource)
        .op("TriggerEvent", &TreasureChestEvent::TriggerEvent);
    // EventStart is also called directly, by WalkPlayer, when a falling coin reaches the ground.
    r.add<CoinEvent>("CoinEvent")
        .field("effect01", &CoinEvent::effect01)
        .op("EventStart", &CoinEvent::EventStart);
    // A trap's effect is given by name and spawned at each entry, so it needs no object reference.
    r.add<TrapEvent>("TrapEvent").field("effect01", &TrapEvent::effect01);
    r.add<GasLeakEvent>("GasLeakEvent").field("effect01", &GasLeakEvent::effect01);
    r.add<DestroyAuto>("DestroyAuto").field("time", &DestroyAuto::time);
    r.add<AlphaBetRotation>("AlphaBetRotation");

    r.add<MoveCharacterToRotation>("MoveCharacterToRotation")
        .field("blackOutObject", &MoveCharacterToRotation::blackOutObject)
        .field("stop", &MoveCharacterToRotation::stop)
        .field("keyboard", &MoveCharacterToRotation::keyboard)
        .op("BlackOutEvent", &MoveCharacterToRotation::BlackOutEvent);
    // This type has no header of its own in the list above; its definition arrives through another
    // of those headers.
    r.add<MoveCharacterToJoysDirection>("MoveCharacterToJoysDirection");
    // item is false by default, so a falling coin's carrier has to set it, or ground contact does
    // nothing. attractor must be set too for the body to be pulled.
    r.add<WalkPlayer>("WalkPlayer")
        .field("attractor", &WalkPlayer::attractor)
        .field("dinoCharacter", &WalkPlayer::dinoCharacter)
        .field("item", &WalkPlayer::item)
        .op("BlackOut", &WalkPlayer::BlackOut);
    r.add<Planet>("Planet").field("gravity", &Planet::gravity);

    // StageModel reads model in awake, so the value has to be in place before the object wakes; a
    // later change builds nothing.
    r.add<StageModel>("StageModel").field("model", &StageModel::model);
    // The templates mirror the lists of StageLayoutData: chests, coins, falling coins (through the
    // carrier), traps and gas leaks.
    r.add<StageLayout>("StageLayout")
        .field("layout", &StageLayout::layout)
        .field("radius", &StageLayout::radius)
        .field("attractor", &StageLayout::attractor)
        .field("startPoint", &StageLayout::startPoint)
        .field("chestTemplate", &StageLayout::chestTemplate)
        .field("coinTemplate", &StageLayout::coinTemplate)
        .field("coinCarrierTemplate", &StageLayout::coinCarrierTemplate)
        .field("trapTemplate", &StageLayout::trapTemplate)
        .field("gasLeakTemplate", &StageLayout::gasLeakTemplate);
}

} // namespace brimvale
