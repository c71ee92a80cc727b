/*
 * Builds the effect first and poses it afterwards, replacing the root pose from the template;
 * callers may ignore the result, as the coin and the gas leak do.
 */
#include "app/stage/StageEffects.h"

#include "engine/assets/SceneLoader.h"
#include "engine/core/GameObject.h"

namespace brimvale {

bv::GameObject* spawnEffect(const std::string& templateName, bv::Vec3 position, bv::Quat rotation) {
    if (templateName.empty())
        return nullptr;
    bv::GameObject* effect = bv::SceneLoader::instantiate(templateName);
    if (effect)
        effect->transform().setPositionAndRotation(position, rotation);
    return effect;
}

} // namespace brimvale
