/*
 * Ties the start scenes' components to the type registry, so that scene data can create them by
 * name, set the bound fields and call the bound operations. The strings are the keys that scene
 * data uses: a C++ member can be renamed freely as long as its string stays the same.
 */
#include "app/frame/StartTypes.h"

#include "app/frame/BundlesLoader.h"
#include "app/frame/ObbExtractor.h"
#include "app/frame/VuforiaCopyManager.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Slider.h"

namespace brimvale {

void registerStartTypes() {
    auto& r = bv::TypeRegistry::instance();
    r.add<BundlesLoader>("BundlesLoader")
        .field("verBundles", &BundlesLoader::verBundles)
        .field("pathMain", &BundlesLoader::pathMain)
        .field("pathAR", &BundlesLoader::pathAR)
        .field("pathWorld", &BundlesLoader::pathWorld)
        .field("pathLoading", &BundlesLoader::pathLoading)
        .field("pathGameTest", &BundlesLoader::pathGameTest)
        .field("pathStage", &BundlesLoader::pathStage)
        .field("slider", &BundlesLoader::slider)
        .field("failurePanel", &BundlesLoader::failurePanel)
        .op("Retry", &BundlesLoader::Retry);
    r.add<VuforiaCopyManager>("VuforiaCopyManager")
        .field("forGooglePlay", &VuforiaCopyManager::forGooglePlay)
        .field("nextScene", &VuforiaCopyManager::nextScene)
        .field("replacefiles", &VuforiaCopyManager::replacefiles)
        .field("paths", &VuforiaCopyManager::paths)
        .op("StartApp", &VuforiaCopyManager::StartApp);
    // Bound by name alone; no field or operation of it is exposed here.
    r.add<ObbExtractor>("ObbExtractor");
}

} // namespace brimvale
