#pragma once
// Start scene "BundleLoader": fetches the six mode bundles one after another (from the bundle
// cache at version verBundles, else from their locations), mirrors the running fetch on the
// progress bar, then fills the bar over three seconds and opens "01_Main". Every fetched bundle
// stays open for the rest of the run.
// A failed fetch is logged and stops the chain; the scene then shows `failurePanel` (a short
// message and a retry button bound to Retry), which runs the chain again from the first bundle.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
class BundleFetch;
class GameObject;
class Slider;
} // namespace bv

namespace brimvale {

class BundlesLoader : public bv::Component {
public:
    int verBundles = 0;
    std::string pathMain;
    std::string pathAR;
    std::string pathWorld;
    std::string pathLoading;
    std::string pathGameTest;
    std::string pathStage;
    bv::Slider* slider = nullptr;
    std::vector<bool> completeDownLoads = std::vector<bool>(6, false);
    bool isLastDone = false;
    float dTime = 0;
    bv::GameObject* failurePanel = nullptr; // hidden until a fetch fails

    void awake() override;
    void start() override;
    void update() override;

    bv::Routine ProgressMain(std::shared_ptr<bv::BundleFetch> flag);
    bv::Routine ProgressAR(std::shared_ptr<bv::BundleFetch> flag);
    bv::Routine ProgressWorld(std::shared_ptr<bv::BundleFetch> flag);
    bv::Routine ProgressLoading(std::shared_ptr<bv::BundleFetch> flag);
    bv::Routine ProgressGameTest(std::shared_ptr<bv::BundleFetch> flag);
    bv::Routine ProgressStage(std::shared_ptr<bv::BundleFetch> flag);
    bv::Routine IsCompleteDownLoadBundles(bool flag);
    // The retry button: hides the failure panel and fetches again from the first bundle.
    void Retry();

    // `--bundles URL`: the six locations become URL/<file name> and the version `version`, for
    // every loader that wakes afterwards. An empty URL ends the override.
    static void SetCommandLineLocations(const std::string& url, int version);
    // The bundles' file names, in fetch order ("main.bundle", ...).
    static const std::array<const char*, 6>& BundleFileNames();
    // The bundles' names, in fetch order ("main", "ar", "world", "loading", "gametest", "stage").
    static const std::array<const char*, 6>& BundleNames();

private:
    bv::Routine FetchChain();
    void startChain();
    const std::string& location(int index) const;
    bv::Routine mirrorProgress(std::shared_ptr<bv::BundleFetch> fetch);

    bv::RoutineId chain_ = 0;
};

} // namespace brimvale
