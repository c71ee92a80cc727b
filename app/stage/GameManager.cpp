/*
 * Runs one stage from spawn to clear, using lists indexed by stage, dinosaur, letter or chest
 * slot. start() puts the dinosaur on its carrier and asks for the music, then StageLoad turns
 * SetStage into stageInt, which later picks the clear picture, the clear sound and the saved
 * progress. Opened chests arrive through ItemCheckSet, which marks gameCheckList and ends the
 * stage once every slot is marked. AlphabetUISet needs gameCheckListInt filled beforehand; clicks
 * on the icons it makes come back as letter indices to SoundUi.
 */
#include "app/stage/GameManager.h"

#include <filesystem>

#include "app/capture/ColoringLoader.h"
#include "app/capture/TextureManager.h"
#include "app/frame/PublicDataLoad.h"
#include "app/frame/PublicValue.h"
#include "app/stage/BtnEvent.h"
#include "app/stage/BtnEventUi.h"
#include "app/stage/MoveCharacterToRotation.h"
#include "app/stage/WalkPlayer.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"

namespace brimvale {

// Plain thresholds with no range check: 9 gives 1, 10 and 19 give 2, 20 gives 3, and a negative
// index falls in page 1.
int stagePage(int stageIndex) {
    return stageIndex < 10 ? 1 : stageIndex < 20 ? 2 : 3;
}

// Both lambdas hold `this`, so the ids are kept for onDisable; a subscription left behind could
// call into a destroyed manager.
void GameManager::onEnable() {
    clickSubscription_ =
        BtnEvent::Subscribe([this](const std::string& name) { ButtonEvent(name); });
    iconSubscription_ = BtnEventUi::Subscribe([this](int letter) { SoundUi(letter); });
}

void GameManager::onDisable() {
    BtnEvent::Unsubscribe(clickSubscription_);
    BtnEventUi::Unsubscribe(iconSubscription_);
}

void GameManager::start() {
    spawnDinosaur();
    audioSet(1);
    StageLoad();
}

void GameManager::spawnDinosaur() {
    if (!dinoDummy)
        return;
    int index = PublicValue::DinoNumber;
    if (index < 0 || index >= DinoSpeciesCount || static_cast<size_t>(index) >= dino.size()) {
        // a damaged current index must not read past the list: stage A's own dinosaur plays
        bv::Log::info("Dinosaur " + std::to_string(index) +
                      " is not in the stage's list; playing " + "dinosaur 0");
        index = 0;
    }
    // Catches the empty list, where even the fallback index 0 has no template.
    if (static_cast<size_t>(index) >= dino.size())
        return;
    player_ =
        bv::SceneLoader::instantiate(dino[static_cast<size_t>(index)], &dinoDummy->transform());
    if (!player_)
        return;
    // The template may carry a pose of its own; resetting it puts the dinosaur exactly on the
    // carrier, which is what DionPosSet and the steering move.
    player_->transform().setLocalPosition({0, 0, 0});
    player_->transform().setLocalRotation(bv::Quat::identity());
    CharacterScript = player_->addComponent<MoveCharacterToRotation>();
    CharacterScript->blackOutObject = blackOutObject;
    // the carrier's BlackOut reaches the dinosaur it carries
    if (auto* carrier = dinoDummy->getComponent<WalkPlayer>())
        carrier->dinoCharacter = CharacterScript;

    // the child's own coloring, when there is one; otherwise the model's page line art. The file
    // decides, not the owned flag: a stage opened on its own still finds the saved coloring
    if (!std::filesystem::exists(ColoringLoader::coloringPath(index)))
        return;
    auto renderers = player_->getComponentsInChildren<bv::MeshRenderer>(true);
    ColoringLoader::loadTextures(
        {index}, [&](int, std::shared_ptr<bv::Texture2D>&& tex, std::vector<uint8_t>&&) {
            uploadColoringTexture(*tex);
            // one material of its own for the whole dinosaur: the model's shared one stays
            // as it is for every other user of the model
            std::shared_ptr<bv::Material> skin;
            for (bv::MeshRenderer* r : renderers)
                for (size_t i = 0; i < r->materials.size(); ++i) {
                    if (!r->materials[i])
                        continue;
                    // The first filled slot supplies the copy and gets the coloring; later slots
                    // reuse it, so the whole dinosaur draws with that one slot's settings.
                    if (!skin) {
                        skin = std::make_shared<bv::Material>(*r->materials[i]);
                        skin->mainTexture = tex;
                    }
                    r->setSharedMaterial(skin, i);
                }
        });
}

void GameManager::audioSet(int clip) {
    bv::GameObject* loader = bv::GameObject::find("PublicDataLoad");
    auto* data = loader ? loader->getComponent<PublicDataLoad>() : nullptr;
    if (!data) {
        bv::Log::info("PublicDataLoad 이 없어서 배경음악을 로딩하지 못하였습니다.");
        return;
    }
    data->audioSet(clip, PublicValue::soundCheck);
}

void GameManager::StageLoad() {
    int n = static_cast<int>(SetStage);
    if (n >= 0 && n <= 25) {
        // Showing the group comes first: a StageLayout in it moves the start point when it wakes,
        // and DionPosSet then copies that pose. Swapped, the carrier would take the old one.
        if (static_cast<size_t>(n) < stageItemObject.size() && stageItemObject[size_t(n)])
            stageItemObject[size_t(n)]->setActive(true);
        DionPosSet(n);
        stageInt = n;
    }
    // Pages count from 1 and the lists from 0: stage K is index 10, so page 2 and entry 1 of
    // skyImg and stageMap. When SetStage is out of range, stageInt keeps its earlier value.
    int g = stagePage(stageInt);
    if (skyMaterial && static_cast<size_t>(g - 1) < skyImg.size())
        skyMaterial->setTexture("_MainTex", skyImg[size_t(g - 1)]);
    if (static_cast<size_t>(g - 1) < stageMap.size() && stageMap[size_t(g - 1)])
        stageMap[size_t(g - 1)]->setActive(true);
    PublicDataLoad::stageLoad = g;
}

void GameManager::DionPosSet(int num) {
    if (!dinoDummy || num < 0 || static_cast<size_t>(num) >= startPos.size() ||
        !startPos[size_t(num)])
        return;
    const bv::Transform& start = startPos[size_t(num)]->transform();
    dinoDummy->transform().setPosition(start.position());
    // stand upright where the start point stands, so the first frame already looks right
    dinoDummy->transform().setRotation(start.rotation());
}

void GameManager::AlphabetUISet() {
    int n = static_cast<int>(gameCheckListInt.size());
    // Centres the row with whole-number division: three letters give q = -111 / 2 = -55 and x
    // values of -36, 1 and 38.
    int q = -37 * n / 2;
    for (int i = 0; i < n; ++i) {
        bv::GameObject* icon =
            bv::SceneLoader::instantiate(alphabetUiPrefab, canvas ? &canvas->transform() : nullptr);
        if (!icon)
            continue;
        if (auto* rect = icon->getComponent<bv::UIRect>())
            rect->position = {static_cast<float>(q + 19 + 37 * i), -35};
        icon->transform().setLocalPosition({0, 0, 0});
        icon->transform().setLocalScale({1, 1, 1});
        int letter = gameCheckListInt[size_t(i)];
        auto* image = icon->getComponent<bv::UIImage>();
        // The cast turns a negative letter into a huge number, so this one test covers both ends
        // of the range.
        if (image && static_cast<size_t>(letter) < alphabet_Off_img.size())
            image->setSprite(alphabet_Off_img[size_t(letter)]);
        if (auto* click = icon->getComponent<BtnEventUi>())
            click->alphabetInt = letter;
        // A null image is pushed too, since ItemCheckSet looks icons up by position and tests for
        // null.
        gameCheckListUi.push_back(image);
    }
}

// A value outside 1..25 becomes letter 0. The sound plays even when the letter has no template,
// and the 90 degree turn is applied in the frame of `rotation`, not the world's.
void GameManager::AlphabetEvent(int value, bv::Vec3 pos, bv::Quat rotation) {
    int k = AlphabetNumCovert(value);
    if (static_cast<size_t>(k) < alphabetObj.size()) {
        bv::GameObject* letter = bv::SceneLoader::instantiate(alphabetObj[size_t(k)]);
        if (letter)
            letter->transform().setPositionAndRotation(pos, rotation * bv::Quat::euler(90, 0, 0));
    }
    SoundUi(k);
}

void GameManager::SoundUi(int num) {
    auto* source = getComponent<bv::AudioSource>();
    if (!source || num < 0 || static_cast<size_t>(num) >= alphabetSound.size())
        return;
    source->setClip(alphabetSound[size_t(num)]);
    source->play();
}

bool GameManager::listCheck() const {
    for (bool found : gameCheckList)
        if (!found)
            return false;
    return true;
}

// `num` is a slot in the lists, not a letter: with gameCheckListInt {2, 0}, slot 1 lights letter
// 0. gameCheckListInt must hold an entry for each slot of gameCheckList.
void GameManager::ItemCheckSet(int num) {
    if (num < 0 || static_cast<size_t>(num) >= gameCheckList.size())
        return;
    gameCheckList[size_t(num)] = true;
    int letter = gameCheckListInt[size_t(num)];
    if (size_t(num) < gameCheckListUi.size() && gameCheckListUi[size_t(num)] &&
        static_cast<size_t>(letter) < alphabet_On_img.size())
        gameCheckListUi[size_t(num)]->setSprite(alphabet_On_img[size_t(letter)]);
    if (!listCheck())
        return;

    cleared_ = true;
    if (missionClearPanel)
        missionClearPanel->setActive(true);
    if (missionImg && static_cast<size_t>(stageInt) < stageImg.size()) {
        missionImg->setSprite(stageImg[size_t(stageInt)]);
        missionImg->setNativeSize();
    }
    startRoutine(MissionSoundStart());
    if (joystick)
        joystick->setActive(false);
    if (CharacterScript)
        CharacterScript->stop = true;

    // The saved number only grows here: clearing stage index 4 turns a stored 3 or 4 into 5, while
    // a stored 7 stays, so replaying an early stage loses no progress.
    int p = bv::Prefs::getInt("stage", 0);
    if (p == 0 || p <= stageInt)
        bv::Prefs::setInt("stage", stageInt + 1);
}

bv::Routine GameManager::MissionSoundStart() {
    co_await bv::WaitSeconds{1};
    if (!missioonSound || static_cast<size_t>(stageInt) >= stageSound.size())
        co_return;
    missioonSound->setClip(stageSound[size_t(stageInt)]);
    missioonSound->play();
}

void GameManager::ButtonEvent(const std::string& uiName) {
    if (uiName != "Back" && uiName != "Restart" && uiName != "Continue")
        return;
    bv::Engine::current().scenes().loadScene("06_Stage");
    audioSet(0);
}

} // namespace brimvale
