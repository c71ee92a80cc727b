/*
 * Takes the program from parsed options to its exit code. runProgram sets up paths, log and
 * preferences, then either hands over to a subcommand or registers the component types, builds the
 * engine with its subsystems, loads the first scene and runs the frames. The order matters: the
 * paths must be known before the log, the preferences and the scene files are looked up, and the
 * types are registered before a scene is made. Paths, platform, log and preferences are reached
 * through static calls, so they serve subcommands that have no engine from here.
 */
#include "app/Runtime.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/capture/CaptureCommand.h"
#include "app/capture/CaptureTypes.h"
#include "app/capture/TrueColors.h"
#include "app/frame/AppState.h"
#include "app/frame/BundlesLoader.h"
#include "app/frame/StartCommands.h"
#include "app/frame/StartTypes.h"
#include "app/hologram/HologramTypes.h"
#include "app/menu/MenuTypes.h"
#include "app/stage/StageTypes.h"
#include "app/world/WorldInterfaceTypes.h"
#include "app/world/WorldTypes.h"
#include "content/pages/PagesCommand.h"
#include "engine/anim/AnimTypes.h"
#include "engine/ar/ArCommands.h"
#include "engine/ar/ArSystem.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioResources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/automation/Script.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/ExitCodes.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavTypes.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/net/TransferSystem.h"
#include "engine/physics/CameraRaycast.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/tween/TweenTypes.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITypes.h"

namespace brimvale {

// A new group of component types has to be added here before scene files can name it.
void registerAllTypes() {
    bv::registerRenderTypes();
    bv::registerAudioTypes();
    bv::registerPhysicsTypes();
    bv::CameraRaycast::installMeshProvider();
    bv::registerNavTypes();
    bv::registerAnimTypes();
    bv::registerUiTypes();
    bv::registerTweenTypes();
    registerFrameTypes();
    registerStartTypes();
    registerCaptureTypes();
    registerMenuTypes();
    registerHologramTypes();
    registerWorldTypes();
    registerStageTypes();
    registerWorldInterfaceTypes();
}

// The middle of an interface element, or of what a tap on a 3D object hits (its collider, else
// its position) as the main camera sees it; false when it is missing or behind the camera.
static bool screenPointOf(const std::string& name, bv::Vec2& screen) {
    bv::GameObject* obj = bv::GameObject::find(name);
    if (!obj)
        return false;
    // An interface element answers with its laid-out middle: x 100 and width 50 give 125. One with
    // an empty rectangle falls through to the camera below.
    if (bv::Rect r; bv::UI::screenRect(*obj, r) && r.width > 0 && r.height > 0) {
        screen = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
        return true;
    }
    bv::Camera* camera = bv::Camera::main();
    if (!camera)
        return false;
    bv::Vec3 at = obj->transform().position();
    if (auto* collider = obj->getComponent<bv::Collider>())
        at = collider->bounds().center;
    bv::Vec3 p = camera->worldToScreenPoint(at);
    // z is the depth in front of the camera. A point behind it would still project to some x and
    // y, and a tap there would hit something else.
    if (p.z <= 0)
        return false;
    screen = {p.x, p.y};
    return true;
}

void installScreenPointHook() {
    bv::ScriptRunner::setScreenPointHook(screenPointOf);
}

bool installSubsystems(bv::Engine& engine, const Options& o) {
    installScreenPointHook();
    bv::InputConfig input;
    input.devices = !o.headless;
    input.screenWidth = o.width;
    input.screenHeight = o.height;
    // a script that does not parse stops the run before anything opens
    std::unique_ptr<bv::ScriptRunner> runner;
    if (!o.script.empty()) {
        runner = bv::ScriptRunner::fromFile(o.script);
        if (!runner)
            return false;
    }
    engine.addSubsystem(std::make_unique<bv::TransferSystem>());
    // The engine owns the subsystem; the plain pointer is kept so the renderer, made later, can
    // supply the screen size.
    bv::InputSystem* inputSystem = engine.addSubsystem(std::make_unique<bv::InputSystem>(input));
    engine.addSubsystem(std::make_unique<bv::AudioSystem>(
        o.headless ? bv::AudioSystem::Output::Dummy : bv::AudioSystem::Output::Device));
    engine.addSubsystem(std::make_unique<bv::UISystem>());
    engine.addSubsystem(std::make_unique<bv::PhysicsSystem>());
    engine.addSubsystem(std::make_unique<bv::NavigationSystem>());

    bv::RenderConfig render;
    render.width = o.width;
    render.height = o.height;
    render.headless = o.headless;
    auto renderer = bv::RenderSystem::create(render);
    if (!renderer) {
        // tests and tools can run without pictures; the program itself needs them
        if (!o.allowNoRender)
            return false;
    } else {
        // Both hooks below hold this plain pointer, so they may be called only while the engine
        // keeps the renderer.
        bv::RenderSystem* r = engine.addSubsystem(std::move(renderer));
        inputSystem->setScreenSizeSource([r](int& w, int& h) {
            w = r->width();
            h = r->height();
            return true;
        });
        bv::ScriptRunner::setScreenshotHook(
            [r](const std::string& path) { return r->saveScreenshot(path); });
    }
    bv::ArConfig ar;
    ar.camera = o.camera;
    bv::installArSystem(engine, ar);
    // The script was read first but joins last, when the screenshot hook and the other subsystems
    // are in place. runProgram finds it again by its type.
    if (runner)
        engine.addSubsystem(std::move(runner));
    return true;
}

void applyOptions(const Options& o, const char* argv0) {
    // Comes first, so that the folders given in the options replace what is worked out from the
    // executable.
    bv::Paths::initFromExecutable(argv0);
    // Must precede the log and the preferences, which both open in the private folder.
    if (!o.dataDir.empty())
        bv::Paths::setPrivateDir(o.dataDir);
    bv::Log::openFile(bv::Paths::join(bv::Paths::privateDir(), "brimvale.log"));
    if (!o.language.empty())
        bv::Platform::setDeviceLanguage(o.language);
    if (!o.platform.empty()) {
        bv::RuntimePlatform p;
        // An unknown name is passed over silently here; runProgram has already refused it with a
        // message.
        if (bv::Platform::parse(o.platform, p))
            bv::Platform::setRunning(p);
    }
    if (!o.dataPath.empty())
        bv::Paths::setDataPath(o.dataPath);
    if (!o.bundles.empty())
        BundlesLoader::SetCommandLineLocations(o.bundles, buildBundleVersion());
    bv::Prefs::open(bv::Paths::join(bv::Paths::privateDir(), "prefs.sqlite"));
}

static bool displayAvailable() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        // A variable that is set but empty counts as unset.
        return v && *v;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

static int runSubcommand(const Options& o) {
    // rest must not be empty, which runProgram checks before calling.
    const std::string& cmd = o.rest.front();
    // The command's own name is dropped: pages --out DIR passes on --out and DIR.
    std::vector<std::string> args(o.rest.begin() + 1, o.rest.end());
    if (cmd == "pages")
        return runPagesCommand(args);
    if (cmd == "capture")
        return runCaptureCommand(args);
    if (cmd == "dataset")
        return bv::runDatasetCommand(args);
    if (cmd == "recognize")
        return bv::runRecognizeCommand(args);
    if (cmd == "bundles")
        return runBundlesCommand(args);
    if (cmd == "obb")
        return runObbCommand(args);
    std::cerr << "brimvale: unknown command '" << cmd << "'\n" << usageText();
    return 2;
}

static bool sceneExists(const std::string& name) {
    std::error_code ec;
    // A slash is refused so that a name cannot lead into another folder. With the error code, a
    // path that cannot be examined gives false instead of an exception.
    return !name.empty() && name.find('/') == std::string::npos &&
           std::filesystem::is_regular_file(bv::SceneLoader::scenePath(name), ec);
}

static std::string sceneNames() {
    std::vector<std::string> names;
    std::error_code ec;
    const std::string folder = bv::Paths::join(bv::Paths::assetDir(), "scenes");
    // A folder that cannot be opened sets ec and gives an empty loop, so the result is the text
    // about no scenes.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".json")
            names.push_back(entry.path().stem().string());
    // Directory order is unspecified; sorting keeps the message the same from run to run.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "(none: the asset folder " + folder + " holds no scenes)" : out;
}

int runProgram(const Options& o, const char* argv0) {
    TrueColors::setRawForRun(o.rawColors);
    if (!o.platform.empty()) {
        bv::RuntimePlatform p;
        // Checked before applyOptions, so a mistyped name ends the run before the log or the
        // preferences are opened.
        if (!bv::Platform::parse(o.platform, p)) {
            std::cerr << "brimvale: unknown platform '" << o.platform
                      << "' (android, iphone, osx-editor or linux)\n";
            return 2;
        }
    }
    applyOptions(o, argv0);
    if (!o.rest.empty()) {
        // Subcommands branch off before the display check, so they also run on a machine without a
        // screen.
        int code = runSubcommand(o);
        bv::Prefs::close();
        return code;
    }

    if (!o.headless && !displayAvailable()) {
        // a window nobody can see would look like a hang
        std::cerr << "brimvale: no display found (DISPLAY and WAYLAND_DISPLAY are unset), so the "
                     "window cannot open.\nRun offscreen with --headless, e.g. --headless --script "
                     "steps.txt with 'screenshot PATH' steps.\n";
        return bv::exitcode::NotDone;
    }
    // a script that does not parse stops the run before anything opens
    if (!o.script.empty()) {
        std::string error;
        // Only the error is wanted here; installSubsystems reads the file again to build the
        // runner. Failing now gives a message and BadInput, where failing there would give
        // NotDone.
        if (!bv::Script::load(o.script, error)) {
            std::cerr << "brimvale: " << error << "\n";
            return bv::exitcode::BadInput;
        }
    }
    registerAllTypes();
    loadDinoContent();
    // whatever scene comes first, the child's settings are in memory before anything writes them
    restoreStoredState();

    bv::EngineConfig config;
    // Offscreen and scripted runs advance by a fixed time per frame, so their course does not hang
    // on the machine's speed.
    config.fixedFrameTime = o.headless || !o.script.empty();
    bv::Engine engine(config);
    // --scene wins over --bundles when both are given; with neither, the run starts in 00_Init.
    std::string first =
        o.scene.empty() ? (o.bundles.empty() ? "00_Init" : "BundleLoader") : o.scene;
    // Tested before the subsystems are installed, so a wrong name opens no window.
    if (!sceneExists(first)) {
        bv::Log::info("Scene file " + bv::SceneLoader::scenePath(first) + " cannot be read");
        std::cerr << "brimvale: there is no scene '" << first
                  << "'; the scenes are: " << sceneNames() << "\n";
        return bv::exitcode::BadInput;
    }
    if (!installSubsystems(engine, o))
        return bv::exitcode::NotDone;
    bv::SceneLoader::install();
    // a scene opened directly still gets the settings the start scene would have restored; the
    // start scene that leads to 00_Init leaves that to it
    if (first != "00_Init" && first != "ObbExtract")
        bv::SceneLoader::instantiate("PublicDataLoad");
    engine.scenes().loadScene(first);
    long long frames = o.frames;
    // a mode opened directly starts its help as the loading scene would (the help itself knows
    // whether the tour was done)
    bool direct = first != "00_Init" && first != "ObbExtract" && first != "BundleLoader";
    // With --frames 0 not even this one step may be spent.
    if (direct && frames != 0) {
        engine.step(); // the scene opens at the end of this frame
        if (bv::GameObject* help = bv::GameObject::find("HelpManager"))
            bv::TypeRegistry::instance().invokeOn(*help, "HelpManager", "HelpStart");
        // The step above counts as one of the frames asked for: --frames 10 leaves 9 for run. A
        // negative count, meaning until quit, stays as it is.
        if (frames > 0)
            --frames;
    }
    engine.run(frames);
    int code = 0;
    // Without a script there is no runner, and the run ends with 0.
    if (auto* script = engine.subsystem<bv::ScriptRunner>())
        code = script->exitCode();
    bv::Prefs::close();
    return code;
}

} // namespace brimvale
