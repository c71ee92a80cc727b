#include "engine/ar/ArSystem.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/ar/CameraModel.h"
#include "engine/ar/CameraPlacement.h"
#include "engine/ar/CameraSource.h"
#include "engine/ar/FocalEstimate.h"
#include "engine/ar/ImageTargetBehaviour.h"
#include "engine/ar/LiveCamera.h"
#include "engine/ar/PageTracker.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/image/ImageCodec.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"

namespace bv {
namespace {

// a still picture is shown to the trackers this many times, enough for them to find its page
// and settle on it; after that nothing about it can change
constexpr int StillFrames = 3;

struct LoadedDataset {
    std::string file;
    std::shared_ptr<const PageRecognizer> recognizer;
    std::unique_ptr<PageTracker> tracker;
};

cv::Mat bgrOf(const Image& picture) {
    cv::Mat view(picture.height, picture.width, picture.channels == 4 ? CV_8UC4 : CV_8UC3,
                 const_cast<uint8_t*>(picture.pixels.data()), picture.rowBytes());
    cv::Mat bgr;
    cv::cvtColor(view, bgr, picture.channels == 4 ? cv::COLOR_RGBA2BGR : cv::COLOR_RGB2BGR);
    return bgr;
}

} // namespace

struct ArSystem::Impl {
    ArConfig config;

    // pictures
    CameraSource source;              // stills and folders, read here
    std::unique_ptr<LiveCamera> live; // webcams and videos, read on their own thread
    cv::Mat picture;                  // BGR, row 0 at the top
    bool still = false;               // the picture will not be followed by others
    int stillShown = 0;               // times the trackers have seen the still picture
    long long processed = 0;
    std::shared_ptr<Texture2D> background;

    // targets
    std::vector<LoadedDataset> datasets;
    std::map<std::string, int> datasetByFile; // -1: refused
    ImageTargetBehaviour* tracked = nullptr;
    bool announced = false; // found has been delivered for `tracked`
    cv::Matx33d homography;
    cv::Size pageImage;
    bool observed = false; // the tracker saw `tracked` in the latest picture

    // the camera's focal length, learnt from the pages it sees, and the pose that goes with it
    FocalEstimate focal;
    bool posed = false;
    CameraPose pose;
    CameraIntrinsics poseCamera;

    Camera* camera = nullptr;

    void takePicture(cv::Mat bgr, bool isStill) {
        picture = std::move(bgr);
        still = isStill;
        stillShown = 0;
        updateBackground();
        if (isStill) {
            // a new photo is a new view, maybe from another camera: nothing followed or learnt
            // from the last one carries over
            for (LoadedDataset& d : datasets)
                d.tracker->reset();
            loseTracked();
            focal.reset();
        }
    }

    bool stillAlive(ImageTargetBehaviour* t) const {
        const auto& all = ImageTargetBehaviour::all();
        return t && std::find(all.begin(), all.end(), t) != all.end();
    }

    ImageTargetBehaviour* behaviourFor(int datasetId, int target) const {
        for (ImageTargetBehaviour* b : ImageTargetBehaviour::all())
            if (b->datasetId() == datasetId && b->targetIndex() == target)
                return b;
        return nullptr;
    }

    void loseTracked() {
        ImageTargetBehaviour* t = tracked;
        tracked = nullptr;
        posed = false;
        if (t && announced)
            t->notifyLost();
        announced = false;
    }

    void process() {
        ++processed;
        for (size_t id = 0; id < datasets.size(); ++id) {
            std::vector<TargetObservation> seen;
            try {
                seen = datasets[id].tracker->process(picture);
            } catch (const cv::Exception& e) {
                Log::info(std::string("AR tracking failed on a picture: ") + e.what());
                continue;
            }
            for (const TargetObservation& o : seen) {
                ImageTargetBehaviour* who = behaviourFor(int(id), o.target);
                if (!who)
                    continue; // a page no target of the open scenes stands for
                if (o.status == TrackingStatus::Lost) {
                    if (who == tracked)
                        loseTracked();
                    continue;
                }
                if (tracked && tracked != who)
                    continue; // one page at a time
                if (!tracked) {
                    tracked = who;
                    announced = false;
                }
                homography = o.homography;
                observed = true;
                pageImage =
                    datasets[id].recognizer->dataset().targets()[size_t(o.target)].imageSize;
                const auto& c = o.corners;
                who->setCorners({Vec2{c[0].x, c[0].y}, Vec2{c[1].x, c[1].y}, Vec2{c[2].x, c[2].y},
                                 Vec2{c[3].x, c[3].y}});
            }
        }
    }

    void updateBackground() {
        int w = picture.cols, h = picture.rows;
        if (!background || background->width() != w || background->height() != h) {
            background = std::make_shared<Texture2D>(w, h, TextureFormat::RGB8, false);
            background->name = "AR camera picture";
            background->setWrapMode(TextureWrapMode::Clamp);
        }
        auto pixels = background->rawPixels();
        if (pixels.size() < size_t(w) * size_t(h) * 3)
            return;
        // textures keep their bottom row first
        cv::Mat rgb, dst(h, w, CV_8UC3, pixels.data());
        cv::cvtColor(picture, rgb, cv::COLOR_BGR2RGB);
        cv::flip(rgb, dst, 0);
        background->apply(false);
    }

    Camera* findCamera() {
        const auto& all = Camera::all();
        if (camera && std::find(all.begin(), all.end(), camera) != all.end() &&
            camera->gameObject().name() == config.cameraObject)
            return camera;
        camera = nullptr;
        for (Camera* c : all)
            if (c->gameObject().name() == config.cameraObject && !c->gameObject().isDestroyed()) {
                camera = c;
                break;
            }
        return camera;
    }

    Rect screenRect() const {
        float sw = float(Screen::width()), sh = float(Screen::height());
        if (picture.empty())
            return {0, 0, sw, sh};
        float s = std::min(sw / picture.cols, sh / picture.rows);
        // whole pixels, so the drawn picture and the projection agree to the pixel
        float w = std::round(picture.cols * s), h = std::round(picture.rows * s);
        float x = std::floor((sw - w) * 0.5f), y = std::floor((sh - h) * 0.5f);
        return {x, y, w, h};
    }

    void placeCamera() {
        Camera* cam = findCamera();
        if (!cam)
            return;
        if (picture.empty()) {
            cam->backgroundTexture.reset();
            return;
        }
        cam->backgroundTexture = background;
        cam->orthographic = false;
        Rect r = screenRect();
        float sw = float(Screen::width()), sh = float(Screen::height());
        cam->viewport = {r.x / sw, r.y / sh, r.width / sw, r.height / sh};
        if (tracked && observed) {
            observed = false;
            // the pose with the size the target reports, which the scene may set apart from the
            // dataset's
            const auto& seen = tracked->pictureCorners();
            std::array<cv::Point2f, 4> corners;
            for (size_t i = 0; i < 4; ++i)
                corners[i] = {seen[i].x, seen[i].y};
            CameraPose fitted;
            CameraIntrinsics k;
            if (focal.observe(picture.size(), homography, pageImage, corners, tracked->width,
                              tracked->height, fitted, k)) {
                posed = true;
                pose = fitted;
                poseCamera = k;
            }
        }
        if (!tracked)
            posed = false;
        // the projection and the pose come from the same fit, so the target's corners land on
        // the page's corners whatever field of view the camera has
        const CameraIntrinsics k = posed ? poseCamera : focal.intrinsics(picture.size());
        cam->fieldOfView = float(k.verticalFovDeg());
        if (!tracked || !posed)
            return;
        Transform& target = tracked->transform();
        CameraPlacement at = bv::placeCamera(pose, target.position(), target.rotation());
        cam->transform().setPositionAndRotation(at.position, at.rotation);
    }
};

ArSystem::ArSystem(ArConfig config) : impl_(std::make_unique<Impl>()) {
    impl_->config = std::move(config);
    impl_->focal = FocalEstimate(impl_->config.verticalFovDeg);
    const std::string& camera = impl_->config.camera;
    if (camera.empty())
        return;
    auto opened = std::make_unique<CameraSource>();
    if (!opened->open(camera))
        return; // logged by the source
    switch (opened->kind()) {
    case CameraSource::Kind::Webcam:
    case CameraSource::Kind::Video:
        impl_->live = std::make_unique<LiveCamera>(std::move(opened));
        break;
    case CameraSource::Kind::Still: {
        cv::Mat bgr;
        if (opened->read(bgr))
            impl_->takePicture(std::move(bgr), true);
        break;
    }
    default:
        impl_->source.open(camera);
        break;
    }
}

ArSystem::~ArSystem() = default;

ArSystem* ArSystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<ArSystem>() : nullptr;
}

const ArConfig& ArSystem::config() const {
    return impl_->config;
}

bool ArSystem::pushPictureFile(const std::string& path) {
    Image img;
    if (!loadImageFile(path, img)) {
        Log::info("Camera picture " + path + " cannot be used");
        return false;
    }
    pushPicture(img);
    return true;
}

void ArSystem::pushPicture(const Image& picture) {
    if (picture.empty() || !picture.valid()) {
        Log::info("Camera picture ignored: it is empty");
        return;
    }
    // a photo given to the scene replaces the camera
    impl_->live.reset();
    impl_->source.close();
    impl_->takePicture(bgrOf(picture), true);
}

bool ArSystem::hasPicture() const {
    return !impl_->picture.empty();
}
bool ArSystem::liveSourceOpen() const {
    return impl_->live && impl_->live->running();
}
int ArSystem::pictureWidth() const {
    return impl_->picture.cols;
}
int ArSystem::pictureHeight() const {
    return impl_->picture.rows;
}
long long ArSystem::picturesProcessed() const {
    return impl_->processed;
}
std::shared_ptr<Texture2D> ArSystem::background() const {
    return impl_->background;
}
Rect ArSystem::pictureScreenRect() const {
    return impl_->screenRect();
}
ImageTargetBehaviour* ArSystem::trackedTarget() const {
    return impl_->tracked;
}
Camera* ArSystem::arCamera() const {
    return impl_->findCamera();
}
double ArSystem::estimatedVerticalFovDeg() const {
    return impl_->focal.verticalFovDeg();
}

bool ArSystem::loadTarget(ImageTargetBehaviour& target) {
    Impl& m = *impl_;
    if (target.dataset.empty()) {
        Log::info("Image target " + target.targetName + " names no dataset");
        return false;
    }
    std::string privateCopy = Paths::join(Paths::privateDir(), target.dataset);
    std::string shipped = Paths::join(Paths::streamingAssetsDir(), target.dataset);
    std::vector<std::string> candidates;
    if (Paths::exists(PageDataset::basePath(privateCopy) + ".xml"))
        candidates.push_back(privateCopy);
    candidates.push_back(shipped);
    int id = -1;
    std::string used;
    bool knownBad = true;
    for (const std::string& file : candidates) {
        if (auto it = m.datasetByFile.find(file); it != m.datasetByFile.end()) {
            if (it->second < 0)
                continue; // already refused, and logged then
            id = it->second;
            used = file;
            break;
        }
        knownBad = false;
        PageDataset data;
        if (!data.load(file)) {
            m.datasetByFile[file] = -1; // logged by the loader; the next copy may do
            continue;
        }
        LoadedDataset d;
        d.file = file;
        d.recognizer = std::make_shared<const PageRecognizer>(std::move(data));
        TrackerSettings settings;
        settings.maxTargets = 1;
        settings.verticalFovDeg = m.config.verticalFovDeg;
        settings.lostAfterFrames = m.config.lostAfterFrames;
        d.tracker = std::make_unique<PageTracker>(d.recognizer, settings);
        id = static_cast<int>(m.datasets.size());
        m.datasets.push_back(std::move(d));
        m.datasetByFile[file] = id;
        used = file;
        break;
    }
    if (id < 0) {
        // one line per dataset, not one per target of it
        if (!knownBad)
            Log::info("Image targets of " + target.dataset + " are not looked for: no usable copy");
        return false;
    }
    const PageDataset& data = m.datasets[size_t(id)].recognizer->dataset();
    int index = data.indexOf(target.targetName);
    if (index < 0) {
        Log::info("Image target " + target.targetName + " is not in the dataset " + used);
        return false;
    }
    const PageTarget& page = data.targets()[size_t(index)];
    target.bindDataset(id, index, used, page.width, page.height);
    // a still picture shown before this target existed may hold its page
    m.stillShown = 0;
    return true;
}

void ArSystem::beginFrame() {
    Impl& m = *impl_;
    for (const std::string& path : Input::droppedFiles()) {
        if (CameraSource::isPictureFile(path))
            pushPictureFile(path);
        else
            Log::info("Dropped file " + path + " is not a picture");
    }
    bool fresh = false;
    cv::Mat bgr;
    if (m.live && m.live->take(bgr)) {
        m.takePicture(std::move(bgr), false);
        fresh = true;
    } else if (m.source.isOpen() && m.source.read(bgr)) {
        m.takePicture(std::move(bgr), false);
        fresh = true;
    }
    if (m.tracked && !m.stillAlive(m.tracked)) {
        m.tracked = nullptr;
        m.announced = false;
    }
    // scenes without targets or an AR camera leave the pictures alone
    bool wanted = !ImageTargetBehaviour::all().empty() || m.findCamera();
    if (wanted && !m.picture.empty() && (fresh || (m.still && m.stillShown < StillFrames))) {
        if (m.still)
            ++m.stillShown;
        m.process();
    }
    m.placeCamera();
    if (ImageTargetBehaviour* t = m.tracked) {
        if (!m.announced) {
            m.announced = true;
            t->notifyFound();
        }
        // a handler may have destroyed it
        if (m.tracked == t && m.stillAlive(t))
            t->notifyTracking();
    }
}

ArSystem* installArSystem(Engine& engine, const ArConfig& config) {
    ArSystem* ar = engine.addSubsystem(std::make_unique<ArSystem>(config));
    ScriptRunner::setCameraHook([](const std::string& path) {
        ArSystem* current = ArSystem::current();
        return current && current->pushPictureFile(path);
    });
    return ar;
}

} // namespace bv
