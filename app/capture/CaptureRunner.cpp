/*
 * Builds an engine without a window around one scene and drives it by hand. The constructor
 * registers the types, adds the subsystems and opens the scene, and the other calls are meant for
 * a runner whose ok() is true. A picture is pushed first, waitForPage then steps until the tracker
 * reports a target, and capture presses the control and steps until Brimvale's count of finished
 * captures has grown. The runner's frames advance only through step, so each wait is bounded by a
 * number of frames, not by time.
 */
#include "app/capture/CaptureRunner.h"

#include "app/capture/Brimvale.h"
#include "app/capture/CaptureTypes.h"
#include "app/frame/AppState.h"
#include "engine/ar/ArSystem.h"
#include "engine/ar/ImageTargetBehaviour.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/image/Image.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/tween/TweenTypes.h"
#include "engine/ui/Button.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITypes.h"

namespace brimvale {

void registerCaptureSceneTypes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    bv::registerRenderTypes();
    bv::registerPhysicsTypes();
    bv::registerUiTypes();
    bv::registerTweenTypes();
    registerFrameTypes();
    registerCaptureTypes();
}

CaptureRunner::CaptureRunner(CaptureRunnerConfig config) : config_(std::move(config)) {
    // Comes before the scene is loaded, since a scene file names its components and the registry
    // has to know them by then.
    registerCaptureSceneTypes();
    engine_ = std::make_unique<bv::Engine>();
    bv::RenderConfig rc;
    rc.width = config_.width;
    rc.height = config_.height;
    rc.headless = true;
    auto render = bv::RenderSystem::create(rc);
    if (!render) {
        bv::Log::info("capture: no headless renderer could be made");
        // The engine object exists even on this early return, so engine() can still be called, but
        // no renderer was added and ok() stays false.
        return;
    }
    engine_->addSubsystem(std::move(render));
    bv::InputConfig ic;
    // The same size as the renderer's, so that a touch point computed from a control's screen
    // rectangle lands on that control.
    ic.screenWidth = config_.width;
    ic.screenHeight = config_.height;
    engine_->addSubsystem(std::make_unique<bv::InputSystem>(ic));
    engine_->addSubsystem(std::make_unique<bv::PhysicsSystem>());
    engine_->addSubsystem(std::make_unique<bv::UISystem>());
    bv::ArConfig ac;
    ac.verticalFovDeg = config_.cameraFovDeg;
    ac.camera = config_.camera;
    bv::installArSystem(*engine_, ac);
    bv::SceneLoader::install();
    engine_->scenes().loadScene(config_.scene);
    engine_->step(); // the opening happens at the end of this frame
    if (!engine_->scenes().sceneByName(config_.scene)) {
        bv::Log::info("capture: the scene " + config_.scene + " did not open");
        return;
    }
    ok_ = true;
}

// Defined here because destroying the unique_ptr needs the complete Engine type, which the header
// only declares.
CaptureRunner::~CaptureRunner() = default;

void CaptureRunner::step(int frames) {
    for (int i = 0; i < frames; ++i)
        engine_->step();
}

// False when there is no AR subsystem or when it does not accept the file.
bool CaptureRunner::pushPicture(const std::string& path) {
    bv::ArSystem* ar = engine_->subsystem<bv::ArSystem>();
    return ar && ar->pushPictureFile(path);
}

void CaptureRunner::pushPicture(const bv::Image& picture) {
    if (bv::ArSystem* ar = engine_->subsystem<bv::ArSystem>())
        ar->pushPicture(picture);
}

bv::ImageTargetBehaviour* CaptureRunner::waitForPage(int maxFrames) {
    bv::ArSystem* ar = engine_->subsystem<bv::ArSystem>();
    if (!ar)
        return nullptr;
    for (int i = 0; i < maxFrames; ++i) {
        // Steps before looking, so a target still tracked from an earlier picture is not returned
        // without at least one new frame.
        step();
        bv::ImageTargetBehaviour* t = ar->trackedTarget();
        if (t && t->isTracked())
            return t;
    }
    return nullptr;
}

// Returns the first one found across the open scenes. The scene's object owns it, so the pointer
// must not outlive that scene.
Brimvale* CaptureRunner::brimvale() const {
    for (bv::Scene* s : engine_->scenes().scenes())
        for (auto& obj : s->objects())
            if (auto* b = obj->getComponent<Brimvale>())
                return b;
    return nullptr;
}

bool CaptureRunner::capture(int maxFrames) {
    Brimvale* b = brimvale();
    if (!b)
        return false;
    // Read before the press, so that a capture finishing during the frames of the press itself
    // still counts.
    int before = b->capturesFinished();
    // the scene's capture control when it is on screen; the operation itself otherwise
    bool tapped = false;
    if (bv::GameObject* button = bv::GameObject::find("Canvas/CaptureButton")) {
        bv::Rect r;
        // A control without any area cannot be touched, so that case falls through to the direct
        // call below.
        if (bv::UI::screenRect(*button, r) && r.width > 0 && r.height > 0) {
            // A control at x 100 that is 80 wide is touched at x 140.
            bv::Vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
            bv::Input::injectTouchDown(0, centre);
            // One frame has to pass between down and up so that the interface sees the touch held;
            // the release is processed by the first step of the waiting loop.
            step();
            bv::Input::injectTouchUp(0);
            tapped = true;
        }
    }
    if (!tapped)
        b->Coloring();
    for (int i = 0; i < maxFrames; ++i) {
        step();
        if (b->capturesFinished() > before)
            return true;
    }
    return false;
}

} // namespace brimvale
