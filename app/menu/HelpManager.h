#pragma once
// The guided help tour of the world, on the scene object "HelpManager". Until the tour has been
// completed once (the preference "helpmode" is 1), each visit to the world walks the child
// through its main actions with one help button at a time on the overlay `helpCanvas`: choose a
// dinosaur, open and close its close-up, walk it somewhere, feed it; each press drives the
// world's own operations. While `helpMode` is set the world ignores the child's gestures and
// taps, the dinosaurs stop wandering and the action panel stays as the tour leaves it. The last
// step stores "helpmode" = 1 and opens the stage selection.
//
// Lifecycle: start raises helpMode; the loading scene calls HelpStart once the world is shown;
// the help buttons' clicks arrive as HelpEvnet while the controller is enabled. A missing
// reference skips what needs it; a step outside 0..9 does nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
class HitArea;
class UIImage;
struct Sprite;
} // namespace bv

namespace brimvale {

class ButtonToggleManager;
class FollowTrasform_camera;
class NaviManager;
class WorldCamera;

class HelpManager : public bv::Component {
public:
    static inline bool helpMode = false;

    bv::GameObject* helpCanvas = nullptr;
    std::vector<bv::GameObject*> helpBtn;    // 11 buttons, shown one at a time
    std::vector<bv::HitArea*> colliderArray; // the world interface's, gathered by HelpStart
    bv::GameObject* uiRoot = nullptr;        // the world interface whose presses the tour blocks
    WorldCamera* WorldCam = nullptr;
    FollowTrasform_camera* FollowCam = nullptr;
    ButtonToggleManager* BtnToggle = nullptr;
    NaviManager* Navi = nullptr;
    NaviManager* _agent = nullptr;
    bv::GameObject* dinoObj = nullptr; // the dinosaur the tour chooses (dino index 11)
    std::vector<bv::UIImage*> helpimg;
    std::vector<std::shared_ptr<bv::Sprite>> helpkr, helpen, helpcn, helpjp;
    // where step 4 walks the dinosaur and where step 7 sends it to eat: points of this park
    bv::Vec3 walkPoint{-4.29f, 7.6f, 0.66f};
    bv::Vec3 foodPoint{-6.242154f, 7.67529f, 1.647005f};

    void start() override;
    void onEnable() override;
    void onDisable() override;

    void HelpStart();
    void HelpEvnet(std::string uiname, int step);
    void UiColliderSet(bool check);
    void BtnCheck(int num);
    void LanguageSet();
    bv::Routine StepWait(int num);
    bv::Routine StepWait(int num, float time);

    // The overlay's width/height balance on a screen wider than tall.
    static constexpr float LandscapeMatch = 0.36f;

private:
    void show(int num, bool on);
    void actionMove();
    void actionEat();
    void actionDetail();
    int subscription_ = -1;
};

} // namespace brimvale
