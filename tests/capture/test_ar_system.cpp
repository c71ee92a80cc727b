// The tracker as a subsystem: where it finds its dataset, the notices that follow it, pictures
// pushed by the automation's camera step, and a video as the live camera.

#include "tests/capture/CaptureFixture.h"

#include <opencv2/videoio.hpp>

#include <chrono>
#include <fstream>
#include <span>
#include <thread>

#include "engine/ar/ArStatusDisplay.h"
#include "engine/ar/DatasetBuilder.h"
#include "engine/ar/PageDataset.h"
#include "engine/automation/Script.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"

namespace bvtest {
namespace {

// A page held square to the camera and centred, since the view is left at its defaults. The seed
// picks desk, coloring and noise together, so the same arguments give the same picture.
CameraPicture pagePicture(int page, int seed) {
    cv::Mat desk = bv::artest::makeDesk({640, 480}, seed);
    cv::cvtColor(desk, desk, cv::COLOR_BGR2RGB);
    return photograph(bv::artest::colorIn(pagesRgb()[size_t(page)], seed, 40), desk, CameraView{},
                      uint64_t(seed));
}

std::string writePicture(const std::filesystem::path& path, const cv::Mat& rgb) {
    cv::Mat bgr;
    // OpenCV writes files in BGR order, while the pictures here are RGB.
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    cv::imwrite(path.string(), bgr);
    return path.string();
}

TEST_F(ArScene, NoticesFollowThePageThroughTheAutomationsCameraStep) {
    cv::Mat deskRgb;
    cv::cvtColor(bv::artest::makeDesk({640, 480}, 9), deskRgb, cv::COLOR_BGR2RGB);
    std::string desk = writePicture(dir / "desk.png", deskRgb);
    std::string page = writePicture(dir / "page.png", pagePicture(16, 16).rgb);
    std::string error;
    // Desk, page, desk again, with three frames after each. The test steps four frames at a time,
    // one for the camera step and three for its frames, so each group of checks sees one picture.
    auto script = bv::Script::parse("camera " + desk + "\nframes 3\ncamera " + page +
                                        "\nframes 3\ncamera " + desk + "\nframes 3\n",
                                    "steps", error);
    ASSERT_TRUE(script) << error;
    runner().engine().addSubsystem(std::make_unique<bv::ScriptRunner>(std::move(*script)));
    // True when the object exists under the canvas and is switched on itself; a missing one counts
    // as hidden.
    auto canvas = [&](const char* path) {
        bv::Transform* t = bv::GameObject::find("Canvas")->transform().find(path);
        return t && t->gameObject().activeSelf();
    };
    runner().step(4);
    EXPECT_FALSE(canvas("NoCamera")) << "a photo is a camera picture too";
    EXPECT_FALSE(canvas("CaptureButton")) << "nothing to capture without a page";
    runner().step(4);
    ASSERT_NE(ar().trackedTarget(), nullptr);
    EXPECT_EQ(ar().trackedTarget()->targetName, "16");
    EXPECT_TRUE(canvas("CaptureButton"));
    // Kept while the page is tracked, because trackedTarget() is null once it is lost and the
    // object could not be reached that way.
    bv::GameObject* target = &ar().trackedTarget()->gameObject();
    EXPECT_TRUE(brimvale()._Objects[16]->activeInHierarchy());
    runner().step(4);
    EXPECT_EQ(ar().trackedTarget(), nullptr) << "a still picture without the page loses it at once";
    EXPECT_FALSE(canvas("CaptureButton"));
    EXPECT_FALSE(target->activeSelf());
    EXPECT_FALSE(brimvale()._Objects[16]->activeInHierarchy());
}

// The tracker without the AR scene: an engine, a camera, a target or two, and a dataset of two
// pages made for the suite, in a folder of its own.
class ArSystemAlone : public ::testing::Test {
protected:
    // The process id in the name keeps test processes running side by side out of each other's
    // folders.
    static inline std::filesystem::path root;
    static inline std::filesystem::path datasetBase; // made once: pages 16 ("0") and 3 ("1")

    // Measuring pages is done once for the suite; tests copy the finished files to where they want
    // the tracker to find them.
    static void SetUpTestSuite() {
        root = std::filesystem::temp_directory_path() / ("bv_arsys_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "made");
        datasetBase = root / "made" / "Tiny";
        bv::DatasetBuilder builder;
        bv::PageDataset data;
        // The names differ from the page numbers on purpose of the lookup: a target finds its page
        // by the name in the dataset, so "0" must track page 16 and "1" page 3.
        for (int page : {16, 3}) {
            cv::Mat bgr;
            cv::cvtColor(pagesRgb()[size_t(page)], bgr, cv::COLOR_RGB2BGR);
            auto t = builder.measure(page == 16 ? "0" : "1", bgr, 2000, 1351);
            ASSERT_TRUE(t);
            data.add(std::move(*t));
        }
        ASSERT_TRUE(data.save(datasetBase.string()));
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(root); }

    // Set when the fixture object is built, which comes after SetUpTestSuite has given root its
    // value.
    std::filesystem::path assets = root / "assets", storage = root / "storage";
    std::unique_ptr<bv::Engine> engine;
    bv::ArSystem* ar = nullptr;
    bv::GameObject* notice = nullptr;
    bv::GameObject* whileTracking = nullptr;

    void SetUp() override {
        // Datasets left by an earlier test would be found again and hide a wrong search order or a
        // missing-file message.
        std::filesystem::remove_all(assets);
        std::filesystem::remove_all(storage);
        bv::Paths::setAssetDir(assets.string());
        bv::Paths::setPrivateDir(storage.string());
    }
    void TearDown() override {
        // The engine goes while the paths still point at the test's folders. The asset folder is
        // shared by the whole process, so it is set back for tests that need the real one.
        engine.reset();
        bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
    }
    // Copies both halves of the dataset. copy_file throws if the target exists, so call this once
    // per folder in a test.
    static void copyDataset(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder / "Vuforia");
        for (const char* ext : {".xml", ".dat"})
            std::filesystem::copy_file(datasetBase.string() + ext,
                                       folder / "Vuforia" / (std::string("Tiny") + ext));
    }
    // Starts afresh, as a restart of the app would. Every target, notice and camera pointer from
    // an earlier start is dead afterwards.
    void start(const std::string& camera = {}) {
        // Assigning the new engine alone would build it before destroying the old one.
        engine.reset(); // one engine at a time
        engine = std::make_unique<bv::Engine>();
        engine->scenes().createScene("AR");
        bv::ArConfig config;
        config.camera = camera;
        ar = bv::installArSystem(*engine, config);
        bv::GameObject::create("ARCamera")->addComponent<bv::Camera>();
        auto* status = bv::GameObject::create("Status")->addComponent<bv::ArStatusDisplay>();
        notice = bv::GameObject::create("NoCamera");
        whileTracking = bv::GameObject::create("CaptureButton");
        status->noCamera = notice;
        status->whileTracking = {whileTracking};
    }
    // Width and height are left unset, so the size must come from the dataset. The dataset path is
    // relative, which lets the tracker look for it in more than one place.
    bv::ImageTargetBehaviour* target(const std::string& name) {
        auto* t = bv::GameObject::create(name)->addComponent<bv::ImageTargetBehaviour>();
        t->targetName = name;
        t->dataset = "Vuforia/Tiny.xml";
        return t;
    }
};

// Three starts with the same relative path: first with the shipped copy alone, then with a copy in
// private storage as well, then with that private copy damaged.
TEST_F(ArSystemAlone, DatasetFromPrivateStorageFirstThenTheShippedOne) {
    copyDataset(assets / "StreamingAssets");
    start();
    bv::ImageTargetBehaviour* shipped = target("0");
    engine->step();
    ASSERT_TRUE(shipped->isLoaded());
    EXPECT_EQ(shipped->datasetFile(), (assets / "StreamingAssets" / "Vuforia/Tiny.xml").string());
    EXPECT_FLOAT_EQ(shipped->width, 2000) << "the dataset's size when the scene gives none";
    EXPECT_FLOAT_EQ(shipped->height, 1351);

    copyDataset(storage);
    start();
    bv::ImageTargetBehaviour* copied = target("1");
    engine->step();
    ASSERT_TRUE(copied->isLoaded());
    EXPECT_EQ(copied->datasetFile(), (storage / "Vuforia/Tiny.xml").string());

    // a damaged copy in private storage: the shipped one still serves
    { std::ofstream(storage / "Vuforia/Tiny.dat", std::ios::trunc) << "damaged"; }
    // Capturing starts before the engine does, so nothing said while loading is missed. The XML of
    // the private copy is intact; the log must name the .dat file, so that falling back is not
    // silent.
    bv::LogCapture log;
    start();
    bv::ImageTargetBehaviour* fallback = target("1");
    engine->step();
    ASSERT_TRUE(fallback->isLoaded());
    EXPECT_EQ(fallback->datasetFile(), (assets / "StreamingAssets" / "Vuforia/Tiny.xml").string());
    EXPECT_TRUE(log.containsSubstring("Tiny.dat"));
}

TEST_F(ArSystemAlone, MissingDatasetOrPageIsLoggedOnce) {
    start();
    bv::LogCapture log;
    // Three targets share one missing dataset, and the message is about the dataset, so it must
    // appear once and not three times.
    std::vector<bv::ImageTargetBehaviour*> targets{target("0"), target("1"), target("2")};
    engine->step();
    for (auto* t : targets)
        EXPECT_FALSE(t->isLoaded());
    EXPECT_EQ(log.count("Image targets of Vuforia/Tiny.xml are not looked for: no usable copy"),
              1u);

    copyDataset(storage);
    start();
    bv::LogCapture names;
    // The dataset is there now but has just the names 0 and 1, so this is a different failure with
    // its own message.
    bv::ImageTargetBehaviour* stranger = target("7");
    engine->step();
    EXPECT_FALSE(stranger->isLoaded());
    EXPECT_TRUE(names.containsSubstring("Image target 7 is not in the dataset"));
}

TEST_F(ArSystemAlone, NoCameraNoticeUntilAPhotoArrives) {
    copyDataset(storage);
    bv::LogCapture log;
    start((root / "no-such-video.avi").string());
    // Checked before any step: opening the camera, and the message about its failure, belong to
    // the start.
    EXPECT_TRUE(log.containsSubstring("cannot be opened"));
    bv::ImageTargetBehaviour* page = target("0");
    engine->step();
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_FALSE(whileTracking->activeSelf());
    EXPECT_EQ(ar->arCamera()->backgroundTexture, nullptr);

    // No camera is open, yet a pushed picture is enough. The notice goes on the next step; the
    // page shows as tracked one step later.
    ar->pushPicture(toImage(pagePicture(16, 2).rgb));
    engine->step();
    EXPECT_FALSE(notice->activeSelf());
    engine->step(); // what the tracker made of it comes a frame after the picture
    EXPECT_EQ(ar->trackedTarget(), page);
    EXPECT_TRUE(page->isTracked());
    EXPECT_TRUE(whileTracking->activeSelf());
    // the picture lies letterboxed on the 1280 x 720 screen, behind the AR camera's view
    EXPECT_EQ(ar->arCamera()->backgroundTexture, ar->background());
    // The picture is scaled by the smaller of 1280 / 640 = 2 and 720 / 480 = 1.5. That makes it
    // 960 x 720, with 1280 - 960 = 320 left over, 160 on either side.
    bv::Rect r = ar->pictureScreenRect();
    EXPECT_FLOAT_EQ(r.width, 960);
    EXPECT_FLOAT_EQ(r.height, 720);
    EXPECT_FLOAT_EQ(r.x, 160);
    // the pictures' field of view, as far as a page held square tells it
    EXPECT_NEAR(ar->arCamera()->fieldOfView, 60, 1.0);
}

TEST_F(ArSystemAlone, ResultsComeAFrameAfterTheirPictureInOrderOnTheMainThread) {
    copyDataset(storage);
    start();
    bv::ImageTargetBehaviour* first = target("0");
    bv::ImageTargetBehaviour* second = target("1");
    // Lets the targets load before any picture comes, so the frames counted below are the
    // tracker's alone.
    engine->step();
    std::vector<std::string> heard;
    // Set by any report that arrives on another thread and not cleared again, so one look at the
    // end covers the whole test.
    bool elsewhere = false;
    const auto main = std::this_thread::get_id();
    for (bv::ImageTargetBehaviour* t : {first, second}) {
        // Makes a listener for one kind of report. The target and the word are copied into it
        // because it outlives this loop round; the list and the flag are shared by reference.
        auto note = [&, t](const char* what) {
            return [&, t, what](bv::ImageTargetBehaviour&) {
                elsewhere = elsewhere || std::this_thread::get_id() != main;
                // Tracking is reported again and again while a page is held, so a repeat of the
                // last entry is dropped and the list shows just the changes.
                if (heard.empty() || heard.back() != what + t->targetName)
                    heard.push_back(what + t->targetName);
            };
        };
        t->found.subscribe(note("found "));
        t->tracking.subscribe(note("tracking "));
        t->lost.subscribe(note("lost "));
    }
    // What is on the background now, as a top-down picture, or an empty one before the first
    // result.
    auto drawn = [&]() -> cv::Mat {
        auto tex = ar->background();
        if (!tex)
            return {};
        std::span<const uint8_t> px = std::as_const(*tex).rawPixels();
        // Wraps the texture's memory without a copy and only reads it. The flip then writes into a
        // new image, so what is returned stays valid when the texture changes.
        cv::Mat bottomUp(tex->height(), tex->width(), CV_8UC3, const_cast<uint8_t*>(px.data()));
        cv::Mat rgb;
        cv::flip(bottomUp, rgb, 0);
        return rgb;
    };
    // Exact equality: the largest difference between any two bytes must be 0. An empty image
    // equals nothing, not even another empty one.
    auto same = [](const cv::Mat& a, const cv::Mat& b) {
        return !a.empty() && a.size() == b.size() && cv::norm(a, b, cv::NORM_INF) == 0;
    };

    const cv::Mat a = pagePicture(16, 5).rgb, b = pagePicture(3, 6).rgb;
    ar->pushPicture(toImage(a));
    engine->step();
    EXPECT_TRUE(heard.empty()) << "the tracker is still at it";
    EXPECT_TRUE(drawn().empty()) << "a picture is drawn with its result";
    engine->step();
    EXPECT_TRUE(first->isTracked());
    EXPECT_EQ(ar->timing().latencyFrames, 1);
    EXPECT_TRUE(same(drawn(), a));

    // The push itself drops the tracked page, with no step in between, though the old picture
    // stays on screen until the new result comes.
    ar->pushPicture(toImage(b)); // another photo: the last page goes at once
    EXPECT_FALSE(first->isTracked());
    engine->step();
    EXPECT_FALSE(second->isTracked());
    EXPECT_TRUE(same(drawn(), a)) << "until its result comes, the last picture stays";
    engine->step();
    EXPECT_TRUE(second->isTracked());
    EXPECT_TRUE(same(drawn(), b));
    // A further frame without a new picture, which must add nothing to the list. The order matters
    // too: "lost 0" comes before "found 1", so listeners do not see two pages at once.
    engine->step();
    EXPECT_EQ(heard, (std::vector<std::string>{"found 0", "tracking 0", "lost 0", "found 1",
                                               "tracking 1"}));
    EXPECT_FALSE(elsewhere) << "every report on the main thread";
}

TEST_F(ArSystemAlone, VideoFileAsTheLiveCamera) {
    copyDataset(storage);
    std::filesystem::create_directories(storage);
    std::string video = (storage / "page.avi").string();
    {
        // The writer has a block of its own because its destructor finishes the file; the tracker
        // must not open it before that.
        cv::VideoWriter writer(video, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, {640, 480});
        if (!writer.isOpened())
            GTEST_SKIP() << "no video writer here";
        cv::Mat bgr;
        cv::cvtColor(pagePicture(3, 3).rgb, bgr, cv::COLOR_RGB2BGR);
        // The same picture 15 times at 30 a second, half a second of video. With nothing moving,
        // losing the page would be the tracker's doing.
        for (int i = 0; i < 15; ++i)
            writer.write(bgr);
    }
    start(video);
    ASSERT_TRUE(ar->liveSourceOpen());
    bv::ImageTargetBehaviour* page = target("1");
    // The latency starts at -1, a value the check at the end cannot mistake for a report.
    int found = 0, lost = 0, foundLatency = -1;
    page->found.subscribe([&](bv::ImageTargetBehaviour&) {
        ++found;
        // Read inside the report, since the timing moves on with later pictures.
        foundLatency = ar->timing().latencyFrames;
    });
    page->lost.subscribe([&](bv::ImageTargetBehaviour&) { ++lost; });
    // the video plays in real time on its own thread
    for (int i = 0; i < 300 && !page->isTracked(); ++i) {
        // Frames come by the clock and not by engine steps, so stepping without a pause could use
        // up the tries before a picture arrives. 300 tries of 10 ms allow about three seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        engine->step();
    }
    ASSERT_TRUE(page->isTracked());
    EXPECT_EQ(ar->pictureWidth(), 640);
    // At least 200 ms more, time for about six pictures at 30 a second, so the page has to be
    // followed across several of them.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        engine->step();
    }
    EXPECT_EQ(found, 1) << "followed from picture to picture, not found again";
    EXPECT_EQ(lost, 0);
    // found in one picture and followed on to a newer one: the pose it is drawn with comes the
    // frame after that picture, however long the search took
    EXPECT_EQ(foundLatency, 1);
    EXPECT_EQ(ar->timing().latencyFrames, 1);
}

} // namespace
} // namespace bvtest
