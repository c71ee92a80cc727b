#include "engine/ar/ArSystem.h"

#include <opencv2/imgproc.hpp>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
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
#include "engine/core/Ref.h"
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

// Photos given as the camera's picture are used at most this large.
constexpr int MaxStillSide = 1920;

// A picture for the trackers.
struct TrackingPicture {
    cv::Mat picture;          // BGR, row 0 at the top
    bool still = false;       // a photo: it stays the camera's picture
    bool reset = false;       // the trackers forget what they followed before this picture
    long long generation = 0; // pictures given before the last new photo do not count
    long long frame = 0;      // the frame it was taken in
    std::chrono::steady_clock::time_point taken;
};

// What the trackers saw, and in which picture: after a search that found a page, the page is
// followed on to the newest picture, so that is the one the result belongs to.
struct TrackingResult {
    TrackingPicture from;
    std::vector<std::vector<TargetObservation>> seen; // per dataset, in the order they happened
    double ms = 0;                                    // the trackers' time
    bool searched = false;                            // the recognizer was asked
};

// Runs the trackers on a thread of their own. The main thread gives it the newest picture each
// frame; a picture not yet started on is replaced by a newer one. Following a page by flow is
// quick, and the next frame waits for it, so its result is never more than a frame late; a
// search (no page followed) takes several frames and nobody waits for it; when it finds a page
// it follows the page on to the newest picture before handing the result back. Photos are
// waited for whatever they cost, so that a scripted session sees the same frames on any machine.
// While the thread works the trackers and their recognizers' scratch are its alone; the main
// thread touches them only while it is paused.
class TrackingWorker {
public:
    explicit TrackingWorker(std::vector<LoadedDataset>& datasets) : datasets_(datasets) {}
    ~TrackingWorker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    TrackingWorker(const TrackingWorker&) = delete;
    TrackingWorker& operator=(const TrackingWorker&) = delete;

    void give(TrackingPicture picture) {
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        {
            std::lock_guard lock(mutex_);
            mailbox_ = std::move(picture);
        }
        wake_.notify_all();
    }

    // A picture waits that the worker has not started on.
    bool waiting() const {
        std::lock_guard lock(mutex_);
        return mailbox_.has_value();
    }

    // Waits while the worker is on a picture whose result the next frame must have, or is about
    // to start on one. The milliseconds waited.
    double waitForQuick() {
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] {
            if (phase_ == Phase::Quick)
                return false;
            const bool startsQuick =
                mailbox_ && !paused_ &&
                (mailbox_->still || ((following_ || catchingUp_) && !mailbox_->reset));
            return !(phase_ == Phase::Idle && startsQuick);
        });
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    }

    std::vector<TrackingResult> takeResults() {
        std::lock_guard lock(mutex_);
        std::vector<TrackingResult> out(std::make_move_iterator(outbox_.begin()),
                                        std::make_move_iterator(outbox_.end()));
        outbox_.clear();
        return out;
    }

    // Holds the worker off the trackers (waiting for the picture it is on) until resume().
    void pause() {
        std::unique_lock lock(mutex_);
        paused_ = true;
        changed_.wait(lock, [this] { return phase_ == Phase::Idle; });
    }
    void resume() {
        {
            std::lock_guard lock(mutex_);
            paused_ = false;
        }
        wake_.notify_all();
    }

private:
    enum class Phase { Idle, Quick, Search };
    // a camera delivers a picture well within this
    static constexpr std::chrono::milliseconds CatchUpWait{250};

    void run() {
        // the frame comes first: the trackers take what the main thread leaves
        ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), 10);
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || (mailbox_ && !paused_); });
            if (stop_)
                return;
            TrackingResult result;
            result.from = std::move(*mailbox_);
            mailbox_.reset();
            const bool quick = result.from.still || (following_ && !result.from.reset);
            phase_ = quick ? Phase::Quick : Phase::Search;
            lock.unlock();
            const auto start = std::chrono::steady_clock::now();
            result.searched = !quick;
            work(result.from, true, result.seen);
            // a page found by a search was found in an older picture: it is followed on to a
            // newer one (waiting a little for one when none is there yet), so the result it
            // comes with is as fresh as a followed page's
            const bool found = !quick && anyFollowing();
            lock.lock();
            if (found) {
                // a picture given while the search ran is followed onto, and then one given
                // after it, which the next frame has
                catchingUp_ = true;
                const auto searchEnd = std::chrono::steady_clock::now();
                for (;;) {
                    phase_ = Phase::Search;
                    changed_.notify_all();
                    if (!wake_.wait_for(lock, CatchUpWait,
                                        [this] { return stop_ || paused_ || mailbox_; }))
                        break; // the camera has stopped: what there is will do
                    if (stop_ || paused_ || !mailbox_ || mailbox_->reset ||
                        mailbox_->generation != result.from.generation || !anyFollowing())
                        break;
                    const bool fresh = mailbox_->taken >= searchEnd;
                    result.from = std::move(*mailbox_);
                    mailbox_.reset();
                    phase_ = Phase::Quick;
                    lock.unlock();
                    work(result.from, false, result.seen);
                    lock.lock();
                    if (fresh)
                        break;
                }
                catchingUp_ = false;
            }
            result.ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            following_ = anyFollowing();
            outbox_.push_back(std::move(result));
            phase_ = Phase::Idle;
            changed_.notify_all();
        }
    }

    bool anyFollowing() const {
        for (const LoadedDataset& d : datasets_)
            if (d.tracker->following())
                return true;
        return false;
    }

    void work(const TrackingPicture& picture, bool search,
              std::vector<std::vector<TargetObservation>>& seen) {
        seen.resize(datasets_.size());
        for (size_t id = 0; id < datasets_.size(); ++id) {
            PageTracker& tracker = *datasets_[id].tracker;
            try {
                if (picture.reset)
                    tracker.reset();
                // a page followed needs no search unless flow loses it; then the next picture
                // searches
                const bool quickOne = tracker.following() && !picture.still;
                for (TargetObservation& o :
                     tracker.process(picture.picture, search && !quickOne, picture.still))
                    seen[id].push_back(std::move(o));
            } catch (const std::exception& e) {
                Log::info(std::string("AR tracking failed on a picture: ") + e.what());
            }
        }
    }

    std::vector<LoadedDataset>& datasets_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, changed_;
    std::optional<TrackingPicture> mailbox_;
    std::deque<TrackingResult> outbox_;
    Phase phase_ = Phase::Idle;
    bool following_ = false;  // the trackers follow a page, as of the last result
    bool catchingUp_ = false; // a search found one and waits for a newer picture to follow it to
    bool paused_ = false;
    bool stop_ = false;
};

} // namespace

struct ArSystem::Impl {
    ArConfig config;

    // pictures
    CameraSource source;              // stills and folders, read here
    std::unique_ptr<LiveCamera> live; // webcams and videos, read on their own thread
    cv::Mat latest;                   // BGR, row 0 at the top: the newest picture
    bool latestFresh = false;         // not yet given to the trackers
    bool still = false;               // the newest picture will not be followed by others
    int stillShown = 0;               // times the trackers have seen the still picture
    cv::Mat picture;                  // the picture drawn, the one the last results came from
    long long processed = 0;
    std::shared_ptr<Texture2D> background;

    // targets
    std::vector<LoadedDataset> datasets;
    std::map<std::string, int> datasetByFile; // -1: refused
    Ref<ImageTargetBehaviour> tracked;        // null once it is destroyed
    bool announced = false;                   // found has been delivered for `tracked`
    cv::Matx33d homography;
    cv::Size pageImage;
    bool observed = false; // the tracker saw `tracked` in the latest results

    // the camera's focal length, learnt from the pages it sees, and the pose that goes with it
    FocalEstimate focal;
    bool posed = false;
    CameraPose pose;
    CameraIntrinsics poseCamera;

    // the trackers' thread; declared after `datasets`, so it stops before they go
    TrackingWorker worker{datasets};
    long long frame = 0;
    long long generation = 0;  // new photos so far
    bool resetPending = false; // the next picture given makes the trackers forget
    ArSystem::Timing timing;

    Ref<Camera> camera;

    void takePicture(cv::Mat bgr, bool isStill) {
        // a photo larger than a camera frame is reduced as recognize reduces it: the trackers are
        // tuned for camera frames, and an 8000 px photo would keep them busy for seconds
        if (isStill && std::max(bgr.cols, bgr.rows) > MaxStillSide) {
            const double scale = double(MaxStillSide) / std::max(bgr.cols, bgr.rows);
            cv::Mat reduced;
            cv::resize(bgr, reduced,
                       cv::Size(std::max(1, int(std::lround(bgr.cols * scale))),
                                std::max(1, int(std::lround(bgr.rows * scale)))),
                       0, 0, cv::INTER_AREA);
            bgr = std::move(reduced);
        }
        latest = std::move(bgr);
        latestFresh = true;
        still = isStill;
        stillShown = 0;
        if (isStill) {
            // a new photo is a new view, maybe from another camera: nothing followed or learnt
            // from the last one carries over, nor what the trackers are still working on
            resetPending = true;
            ++generation;
            loseTracked();
            focal.reset();
        }
    }

    void showPicture(const cv::Mat& bgr) {
        picture = bgr;
        updateBackground();
    }

    void give() {
        TrackingPicture p;
        p.picture = latest;
        p.still = still;
        p.reset = resetPending;
        p.generation = generation;
        p.frame = frame;
        p.taken = std::chrono::steady_clock::now();
        resetPending = false;
        latestFresh = false;
        if (still)
            ++stillShown;
        worker.give(std::move(p));
    }

    void deliver(TrackingResult& result) {
        if (result.from.generation != generation)
            return; // of a photo since replaced
        ++processed;
        timing.trackerMs = result.ms;
        timing.searched = result.searched;
        timing.latencyFrames = int(frame - result.from.frame);
        timing.latencyMs = std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - result.from.taken)
                               .count();
        showPicture(result.from.picture);
        apply(result.seen);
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

    void apply(const std::vector<std::vector<TargetObservation>>& results) {
        for (size_t id = 0; id < results.size() && id < datasets.size(); ++id) {
            for (const TargetObservation& o : results[id]) {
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
        if (camera && camera->gameObject().name() == config.cameraObject)
            return camera;
        camera = nullptr;
        for (Camera* c : Camera::all())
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
            cam->resetProjectionMatrix();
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
        cam->resetProjectionMatrix();
        if (!tracked || !posed)
            return;
        Transform& target = tracked->transform();
        CameraPlacement at = bv::placeCamera(pose, target.position(), target.rotation());
        cam->transform().setPositionAndRotation(at.position, at.rotation);
        // and the last fraction of a pixel: the target's corners drawn exactly where the page's
        // were tracked, which is where the capture cuts the coloring out
        const auto& seen = tracked->pictureCorners();
        std::array<cv::Point2f, 4> corners;
        for (size_t i = 0; i < 4; ++i)
            corners[i] = {seen[i].x, seen[i].y};
        Mat4 correction;
        if (pictureCorrection(k, pose, tracked->width, tracked->height, corners, correction))
            cam->setProjectionMatrix(correction * cam->projectionMatrix());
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
    if (!loadImageFile(path, img, CameraPictureLimits)) {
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
    return !impl_->latest.empty();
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
bool ArSystem::pageDrawing(const ImageTargetBehaviour& target, cv::Mat& drawing) const {
    const int id = target.datasetId(), index = target.targetIndex();
    if (id < 0 || size_t(id) >= impl_->datasets.size())
        return false;
    // the dataset is not changed after loading: its pictures may be read from any thread
    const auto& targets = impl_->datasets[size_t(id)].recognizer->dataset().targets();
    if (index < 0 || size_t(index) >= targets.size() || targets[size_t(index)].reference.empty())
        return false;
    drawing = targets[size_t(index)].reference;
    return true;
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
        // the trackers are the worker's while it has a picture
        m.worker.pause();
        m.datasets.push_back(std::move(d));
        m.worker.resume();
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
    ++m.frame;
    for (const std::string& path : Input::droppedFiles()) {
        if (CameraSource::isPictureFile(path))
            pushPictureFile(path);
        else
            Log::info("Dropped file " + path + " is not a picture");
    }
    cv::Mat bgr;
    if (m.live && m.live->take(bgr))
        m.takePicture(std::move(bgr), false);
    else if (m.source.isOpen() && m.source.read(bgr))
        m.takePicture(std::move(bgr), false);
    if (m.tracked.expired()) {
        m.tracked = nullptr;
        m.announced = false;
        m.posed = false;
    }
    // what the trackers made of the pictures given to them, in the order given: a page they
    // follow is waited for, a search is not
    m.timing.waitedMs = m.worker.waitForQuick();
    for (TrackingResult& r : m.worker.takeResults())
        m.deliver(r);
    // scenes without targets or an AR camera leave the pictures alone
    const bool wanted = !ImageTargetBehaviour::all().empty() || m.findCamera();
    if (wanted && !m.latest.empty()) {
        // a new picture replaces one the worker has not started on; a photo is shown again only
        // once the last showing has been taken up
        if (m.latestFresh || (m.still && m.stillShown < StillFrames && !m.worker.waiting()))
            m.give();
    } else if (!wanted && m.latestFresh) {
        m.latestFresh = false;
        m.showPicture(m.latest);
    }
    m.placeCamera();
    if (ImageTargetBehaviour* t = m.tracked) {
        if (!m.announced) {
            m.announced = true;
            t->notifyFound();
        }
        // a handler may have destroyed it
        if (m.tracked.get() == t)
            t->notifyTracking();
    }
}

const ArSystem::Timing& ArSystem::timing() const {
    return impl_->timing;
}

void ArSystem::finishTracking() {
    impl_->worker.pause();
    impl_->worker.resume();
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
