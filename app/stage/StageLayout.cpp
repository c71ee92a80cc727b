/*
 * Reads a layout and places its pieces as children of this object, whose origin serves as the
 * planet's centre. awake() loads and checks the file, build() goes through the data, and place()
 * turns a latitude and longitude into a local pose at `radius` plus any lift from that centre.
 * Chests are also added to the AlphabetSetting on the same object.
 */
#include "app/stage/StageLayout.h"

#include "app/stage/AlphabetSetting.h"
#include "app/stage/StageLayoutFile.h"
#include "app/stage/TreasureChestEvent.h"
#include "app/stage/WalkPlayer.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace brimvale {

void StageLayout::awake() {
    // build() sets built_ too, so a group built by hand is not built again when it wakes.
    if (built_ || layout.empty())
        return;
    std::string path = bv::Resources::resourcePath(layout) + ".json";
    StageLayoutData data;
    std::string error;
    if (!loadStageLayout(path, data, error)) {
        bv::Log::info("Stage layout " + path + " refused: " + error);
        return;
    }
    build(data);
}

bv::GameObject* StageLayout::place(const std::string& templateName, const StagePlace& at,
                                   float lift, const bv::Vec3* facing) {
    bv::GameObject* obj = bv::SceneLoader::instantiate(templateName, &transform());
    if (!obj)
        return nullptr;
    bv::Vec3 up = placeDirection(at);
    obj->transform().setLocalPosition(up * (radius + lift));
    bv::Quat rotation = placeRotation(at);
    if (facing) {
        // Removes the part of `facing` along `up`, leaving the direction along the ground. At the
        // facing point itself, or right opposite it, almost nothing is left, and the plain upright
        // rotation stays.
        bv::Vec3 toward = *facing - up * bv::dot(*facing, up);
        if (toward.sqrLength() > 1e-6f)
            rotation = bv::Quat::lookRotation(toward.normalized(), up);
    }
    obj->transform().setLocalRotation(rotation);
    return obj;
}

void StageLayout::build(const StageLayoutData& data) {
    built_ = true;
    // one batch: every piece is awake only once the whole group stands
    bv::ActivationBatch batch;
    if (startPoint) {
        // Set in world space, so the start point need not be a child of this object.
        startPoint->transform().setPosition(
            transform().transformPoint(placeDirection(data.start) * radius));
        startPoint->transform().setRotation(transform().rotation() * placeRotation(data.start));
    }
    auto* setting = getComponent<AlphabetSetting>();
    // chests show their fronts to the dinosaur coming from the start
    const bv::Vec3 start = placeDirection(data.start);
    for (const StageChestPlace& c : data.chests) {
        bv::GameObject* obj = place(chestTemplate, c.at, 0, &start);
        auto* chest = obj ? obj->getComponent<TreasureChestEvent>() : nullptr;
        if (!chest)
            continue;
        obj->setName("Chest_" + std::string(1, char('A' + c.letter)));
        chest->SetAlphabet = c.letter;
        if (bv::Transform* glow = obj->transform().find("Glow"))
            chest->effect02 = &glow->gameObject();
        if (setting)
            setting->AlphabetSet.push_back(chest);
    }
    for (const StagePlace& p : data.coins)
        place(coinTemplate, p);
    // The height lifts the carrier along its own up: radius 5 and height 3 start it 8 from the
    // centre.
    for (const StagePlace& p : data.fallingCoins)
        if (bv::GameObject* carrier = place(coinCarrierTemplate, p, p.height))
            if (auto* walk = carrier->getComponent<WalkPlayer>())
                walk->attractor = attractor;
    for (const StagePlace& p : data.traps)
        place(trapTemplate, p);
    for (const StagePlace& p : data.gasLeaks)
        place(gasLeakTemplate, p);
}

} // namespace brimvale
