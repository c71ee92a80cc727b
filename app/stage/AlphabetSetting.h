#pragma once
// One per stage's item group: on start, registers the group's letter chests with the stage's
// GameManager (on "Manager") in list order, which is also the order of the icons on the screen,
// then has it build the icon row. Without a manager it logs "메니저 연결 안됨" and registers
// nothing.

#include <vector>

#include "engine/core/Component.h"

namespace brimvale {

class GameManager;
class TreasureChestEvent;

class AlphabetSetting : public bv::Component {
public:
    std::vector<TreasureChestEvent*> AlphabetSet;

    void start() override;

private:
    GameManager* manager = nullptr;
};

// The GameManager on the scene object "Manager", or null.
GameManager* findStageManager();

} // namespace brimvale
