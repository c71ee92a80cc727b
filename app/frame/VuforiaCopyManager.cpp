/*
 * Decides frame by frame whether the datasets must be copied before the next scene opens. On
 * Android with an expansion file, update starts CheckSetUp once; that routine pulls the listed
 * paths one after another and then calls StartApp. In the other cases update calls StartApp
 * itself. The flags obbisok and loading carry the progress from one frame to the next.
 */
#include "app/frame/VuforiaCopyManager.h"

#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/net/AtomicFile.h"
#include "engine/net/WebRequest.h"

namespace brimvale {

void VuforiaCopyManager::update() {
    if (forGooglePlay && bv::Platform::running() == bv::RuntimePlatform::Android) {
        if (bv::WebRequest::runsFromExpansionFile()) {
            // update keeps running while the routine is suspended; without this flag each frame
            // would start another copy run.
            if (!obbisok) {
                startRoutine(CheckSetUp());
                obbisok = true;
            }
        } else if (!loading) {
            // without the expansion file the datasets are read where they ship; waiting here
            // would leave the child on this screen for good
            if (!toldNoExpansion_)
                bv::Log::info("No expansion file in the data path " + bv::Paths::dataPath() +
                              ": the datasets are read from the streaming assets");
            toldNoExpansion_ = true;
            StartApp();
        }
        return;
    }
    // Android has already returned above, so this stops repeated scene requests on the other
    // platforms.
    if (forGooglePlay && loading)
        return;
    StartApp();
}

bv::Routine VuforiaCopyManager::CheckSetUp() {
    // The local copy keeps the loop valid if the field changes while the routine is suspended.
    const std::vector<std::string> list = paths;
    for (size_t i = 0; i < list.size(); ++i)
        co_await PullStreamingAssetFromObb(list[i]);
    co_await bv::WaitSeconds{1.0f};
    StartApp();
}

bv::Routine VuforiaCopyManager::PullStreamingAssetFromObb(std::string sapath) {
    const std::string destination = bv::Paths::privateDir() + "/" + sapath;
    if (bv::Paths::exists(destination) && !replacefiles)
        co_return;
    auto read = bv::WebRequest::get(bv::WebRequest::streamingAssetsLocation() + "/" + sapath);
    while (!read->isDone())
        co_await bv::NextFrame{};
    // A failed read ends this pull alone: CheckSetUp goes on to the next path and still opens the
    // next scene.
    if (!read->error().empty()) {
        bv::Log::info("Error unpacking:" + read->error() + " path: " + read->url());
        co_return;
    }
    bv::Log::info("Extracting " + sapath + " to Persistant Data");
    // The listed paths carry a folder, such as "Vuforia/", which has to exist before the file is
    // written.
    bv::Paths::ensureDir(std::filesystem::path(destination).parent_path().string());
    std::string why;
    if (!bv::AtomicFile::write(destination, read->bytes(), why))
        bv::Log::info(why);
}

void VuforiaCopyManager::StartApp() {
    loading = true;
    bv::Engine::current().scenes().loadScene(nextScene);
}

std::string VuforiaCopyManager::CorrectMoviePath(const std::string& filename) const {
    if (bv::WebRequest::runsFromExpansionFile())
        return bv::Paths::privateDir() + "/" + filename;
    return bv::Paths::streamingAssetsDir() + "/" + filename;
}

} // namespace brimvale
