/*
 * Fetches six asset bundles one after another, mirrors their progress on a slider, then opens the
 * main scene. awake may replace the bundle locations before start launches FetchChain, which runs
 * a progress routine beside each fetch and stops at the first error until startChain is called
 * again, for instance by Retry. After the last bundle, isLastDone lets update begin the closing
 * wait, which checks the completion flags before loading 01_Main. Names, paths, progress routines
 * and completion flags are matched by index, so their order must agree.
 */
#include "app/frame/BundlesLoader.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/net/AssetBundle.h"
#include "engine/net/BundleFetch.h"
#include "engine/ui/Slider.h"

namespace brimvale {
namespace {

struct CommandLine {
    std::string url;
    int version = 0;
};

// Shared by the whole process, so the location can be set before a loader exists; awake copies it
// into the instance.
CommandLine& commandLine() {
    static CommandLine c;
    return c;
}

using ProgressRoutine = bv::Routine (BundlesLoader::*)(std::shared_ptr<bv::BundleFetch>);
constexpr std::array<ProgressRoutine, 6> progressRoutines = {
    &BundlesLoader::ProgressMain,     &BundlesLoader::ProgressAR,
    &BundlesLoader::ProgressWorld,    &BundlesLoader::ProgressLoading,
    &BundlesLoader::ProgressGameTest, &BundlesLoader::ProgressStage};

} // namespace

const std::array<const char*, 6>& BundlesLoader::BundleNames() {
    static const std::array<const char*, 6> names = {"main",    "ar",       "world",
                                                     "loading", "gametest", "stage"};
    return names;
}

const std::array<const char*, 6>& BundlesLoader::BundleFileNames() {
    static const std::array<const char*, 6> names = {"main.bundle",     "ar.bundle",
                                                     "world.bundle",    "loading.bundle",
                                                     "gametest.bundle", "stage.bundle"};
    return names;
}

void BundlesLoader::SetCommandLineLocations(const std::string& url, int version) {
    std::string base = url;
    // awake adds its own slash: "bundles//" becomes "bundles" here and "bundles/main.bundle"
    // there. A url of slashes alone ends up empty and so counts as not given.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    commandLine() = {base, version};
}

void BundlesLoader::awake() {
    const CommandLine& c = commandLine();
    // Without a url the paths and verBundles keep the values they already have, and the command
    // line's version is ignored too.
    if (c.url.empty())
        return;
    std::array<std::string*, 6> fields = {&pathMain,    &pathAR,       &pathWorld,
                                          &pathLoading, &pathGameTest, &pathStage};
    for (size_t i = 0; i < fields.size(); ++i)
        *fields[i] = c.url + "/" + BundleFileNames()[i];
    verBundles = c.version;
}

// The index must be 0 to 5, as nothing here checks it.
const std::string& BundlesLoader::location(int index) const {
    const std::array<const std::string*, 6> fields = {&pathMain,    &pathAR,       &pathWorld,
                                                      &pathLoading, &pathGameTest, &pathStage};
    return *fields[static_cast<size_t>(index)];
}

void BundlesLoader::start() {
    if (failurePanel)
        failurePanel->setActive(false);
    startChain();
}

void BundlesLoader::startChain() {
    // Retry and the closing check can both ask for a chain; while one is still running the request
    // is dropped, so two chains never fetch side by side.
    if (chain_ && bv::Engine::current().routines().isRunning(chain_))
        return;
    chain_ = startRoutine(FetchChain());
}

// A new chain begins again at bundle 0, even if the previous one failed at a later bundle.
bv::Routine BundlesLoader::FetchChain() {
    for (int i = 0; i < 6; ++i) {
        auto fetch = bv::BundleFetch::start(location(i), verBundles);
        // Started before the wait below, so the slider moves while this routine is suspended.
        startRoutine((this->*progressRoutines[static_cast<size_t>(i)])(fetch));
        co_await std::static_pointer_cast<bv::AsyncOperation>(fetch);
        if (!fetch->error().empty()) {
            bv::Log::info(fetch->error());
            completeDownLoads[static_cast<size_t>(i)] = false;
            if (failurePanel)
                failurePanel->setActive(true);
            co_return;
        }
        // the bundle stays open for the run: the engine's open bundles keep it, not this loader
        co_await bv::NextFrame{};
        fetch.reset();
        completeDownLoads[static_cast<size_t>(i)] = true;
    }
    isLastDone = true;
}

// The pointer is taken by value so that the coroutine holds its own share of the fetch; it stays
// valid across frames even after FetchChain resets its copy. The loop ends once the fetch is done,
// without writing a final value.
bv::Routine BundlesLoader::mirrorProgress(std::shared_ptr<bv::BundleFetch> fetch) {
    while (!fetch->isDone()) {
        if (slider)
            slider->setValue(fetch->progress());
        co_await bv::NextFrame{};
    }
}

bv::Routine BundlesLoader::ProgressMain(std::shared_ptr<bv::BundleFetch> flag) {
    return mirrorProgress(std::move(flag));
}
bv::Routine BundlesLoader::ProgressAR(std::shared_ptr<bv::BundleFetch> flag) {
    return mirrorProgress(std::move(flag));
}
bv::Routine BundlesLoader::ProgressWorld(std::shared_ptr<bv::BundleFetch> flag) {
    return mirrorProgress(std::move(flag));
}
bv::Routine BundlesLoader::ProgressLoading(std::shared_ptr<bv::BundleFetch> flag) {
    return mirrorProgress(std::move(flag));
}
bv::Routine BundlesLoader::ProgressGameTest(std::shared_ptr<bv::BundleFetch> flag) {
    return mirrorProgress(std::move(flag));
}
bv::Routine BundlesLoader::ProgressStage(std::shared_ptr<bv::BundleFetch> flag) {
    return mirrorProgress(std::move(flag));
}

void BundlesLoader::update() {
    if (!isLastDone)
        return;
    dTime += bv::Time::deltaTime();
    startRoutine(IsCompleteDownLoadBundles(isLastDone));
}

bv::Routine BundlesLoader::IsCompleteDownLoadBundles(bool flag) {
    // The slider now shows the closing wait instead of a download: a dTime of 1.5 seconds gives
    // 0.5, and 3 seconds gives 1.
    if (slider)
        slider->setValue(dTime / 3.0f);
    co_await bv::WaitSeconds{3.0f};
    bool all = flag;
    for (bool done : completeDownLoads)
        all = all && done;
    if (all)
        bv::Engine::current().scenes().loadScene("01_Main");
    else
        startChain();
}

void BundlesLoader::Retry() {
    if (failurePanel)
        failurePanel->setActive(false);
    // Clears the progress left by the failed attempt before the chain starts over.
    if (slider)
        slider->setValue(0);
    startChain();
}

} // namespace brimvale
