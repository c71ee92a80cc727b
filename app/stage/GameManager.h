#pragma once
// One alphabet stage ("05_GameTest", on the object "Manager"): spawns the current dinosaur,
// wearing its saved coloring, on its carrier at the stage's start point; shows the stage's item
// group, sky and planet; keeps the row of letter icons; clears the stage when every chest is
// open (panel, stage sound one second later, joystick hidden, dinosaur stopped, progress saved).
// "Back", "Restart" and "Continue" lead back to the stage selection in every state.
//
// Lifecycle: on enable it subscribes to the named click and the icon click, on disable it
// unsubscribes. A missing "PublicDataLoad" is logged and leaves the music as it is; every other
// missing piece of the scene skips the step that needs it.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
class AudioClip;
class AudioSource;
class Material;
class Texture;
class UIImage;
struct Sprite;
} // namespace bv

namespace brimvale {

class MoveCharacterToRotation;

class GameManager : public bv::Component {
public:
    enum Stage { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z };
    using alphabet = Stage;

    // The stage to load; set by the stage selection, kept across scenes.
    static inline Stage SetStage = A;

    std::vector<std::shared_ptr<bv::AudioClip>> alphabetSound;
    std::vector<std::shared_ptr<bv::Sprite>> alphabet_On_img;
    std::vector<std::shared_ptr<bv::Sprite>> alphabet_Off_img;
    std::vector<bv::GameObject*> stageItemObject;
    std::vector<bv::GameObject*> startPos;
    std::vector<std::shared_ptr<bv::Sprite>> stageImg;
    std::vector<std::shared_ptr<bv::AudioClip>> stageSound;
    std::vector<std::string> dino; // templates by dino index
    bv::GameObject* dinoDummy = nullptr;
    std::vector<std::string> alphabetObj; // letter templates by letter index
    bv::GameObject* missionClearPanel = nullptr;
    bv::UIImage* missionImg = nullptr;
    bv::AudioSource* missioonSound = nullptr;
    bv::GameObject* joystick = nullptr;
    std::vector<bool> gameCheckList;
    std::vector<int> gameCheckListInt;
    std::vector<bv::UIImage*> gameCheckListUi;
    MoveCharacterToRotation* CharacterScript = nullptr;
    std::string alphabetUiPrefab;
    bv::GameObject* canvas = nullptr;
    std::vector<std::shared_ptr<bv::Texture>> skyImg;
    std::shared_ptr<bv::Material> skyMaterial;
    std::vector<bv::GameObject*> stageMap;
    std::vector<std::string> pointList;       // not read
    std::string coin;                         // not read
    bv::GameObject* blackOutObject = nullptr; // handed to the dinosaur's movement

    void onEnable() override;
    void onDisable() override;
    void start() override;

    void StageLoad();
    void DionPosSet(int num);
    void AlphabetUISet();
    static int AlphabetNumCovert(int value) { return value >= 1 && value <= 25 ? value : 0; }
    void AlphabetEvent(int value, bv::Vec3 pos, bv::Quat rotation);
    void ItemCheckSet(int num);
    bool listCheck() const;
    bv::Routine MissionSoundStart();
    void SoundUi(int num);
    void ButtonEvent(const std::string& uiName);

    int stage() const { return stageInt; }
    bool cleared() const { return cleared_; }
    bv::GameObject* player() const { return player_; }

private:
    void spawnDinosaur();
    void audioSet(int clip);

    int stageInt = 0;
    bool cleared_ = false;
    bv::GameObject* player_ = nullptr;
    int clickSubscription_ = 0, iconSubscription_ = 0;
};

// The page (1..3) of a stage index: A-J, K-T, U-Z.
int stagePage(int stageIndex);

} // namespace brimvale
