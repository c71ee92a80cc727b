/*
 * Adds each letter chest of a group to the stage manager's parallel lists, gives the chest its
 * index there, and then has the icon row built from the complete lists.
 */
#include "app/stage/AlphabetSetting.h"

#include "app/stage/GameManager.h"
#include "app/stage/TreasureChestEvent.h"
#include "engine/core/Log.h"

namespace brimvale {

GameManager* findStageManager() {
    bv::GameObject* obj = bv::GameObject::find("Manager");
    return obj ? obj->getComponent<GameManager>() : nullptr;
}

void AlphabetSetting::start() {
    manager = findStageManager();
    if (!manager) {
        bv::Log::info("메니저 연결 안됨");
        return;
    }
    for (size_t i = 0; i < AlphabetSet.size(); ++i) {
        TreasureChestEvent* chest = AlphabetSet[i];
        if (!chest)
            continue;
        // Both lists grow together so that one index serves both. With 3 entries already present,
        // the next chest gets checkNum 3; a null chest uses up no number.
        manager->gameCheckList.push_back(false);
        manager->gameCheckListInt.push_back(GameManager::AlphabetNumCovert(chest->SetAlphabet));
        // the check number is the chest's place in the manager's lists
        chest->checkNum = static_cast<int>(manager->gameCheckList.size()) - 1;
    }
    manager->AlphabetUISet();
}

} // namespace brimvale
