#include "app/Runtime.h"

#include <iostream>

#include "app/frame/AppState.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Label.h"

namespace brimvale {

void registerAllTypes() {
    bv::registerLabelType();
    registerFrameTypes();
}

bool installSubsystems(bv::Engine&, const Options&) { return true; }

void applyOptions(const Options& o, const char* argv0) {
    bv::Paths::initFromExecutable(argv0);
    if (!o.dataDir.empty()) bv::Paths::setPrivateDir(o.dataDir);
    bv::Log::openFile(bv::Paths::join(bv::Paths::privateDir(), "brimvale.log"));
    if (!o.language.empty()) bv::Platform::setDeviceLanguage(o.language);
    if (!o.platform.empty()) {
        bv::RuntimePlatform p;
        if (bv::Platform::parse(o.platform, p)) bv::Platform::setRunning(p);
    }
    bv::Prefs::open(bv::Paths::join(bv::Paths::privateDir(), "prefs.sqlite"));
}

static int runSubcommand(const Options& o) {
    const std::string& cmd = o.rest.front();
    std::cerr << "brimvale: unknown command '" << cmd << "'\n" << usageText();
    return 2;
}

int runProgram(const Options& o, const char* argv0) {
    if (!o.platform.empty()) {
        bv::RuntimePlatform p;
        if (!bv::Platform::parse(o.platform, p)) {
            std::cerr << "brimvale: unknown platform '" << o.platform
                      << "' (android, iphone, osx-editor or linux)\n";
            return 2;
        }
    }
    applyOptions(o, argv0);
    if (!o.rest.empty()) return runSubcommand(o);

    registerAllTypes();
    loadDinoContent();

    bv::EngineConfig config;
    config.fixedFrameTime = o.headless || !o.script.empty();
    bv::Engine engine(config);
    if (!installSubsystems(engine, o)) return 1;
    bv::SceneLoader::install();
    engine.scenes().loadScene(o.scene.empty() ? "00_Init" : o.scene);
    engine.run(o.frames);
    return 0;
}

} // namespace brimvale
