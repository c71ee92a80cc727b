#pragma once
// The real AR scene run headless, shared by the tests of one suite (opening it and reading the
// dataset is the slow part), with a fresh private storage folder and app state per test.

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "app/capture/Brimvale.h"
#include "app/capture/CaptureRunner.h"
#include "app/capture/TrueColors.h"
#include "app/frame/AppState.h"
#include "engine/ar/ArSystem.h"
#include "engine/ar/ImageTargetBehaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/image/Image.h"
#include "tests/ar/support/SyntheticScene.h"
#include "tests/capture/support/CapturePictures.h"

namespace bvtest {

inline bv::Image toImage(const cv::Mat& rgb) {
    bv::Image img(rgb.cols, rgb.rows, 3);
    for (int y = 0; y < rgb.rows; ++y)
        std::memcpy(img.row(y), rgb.ptr(y), img.rowBytes());
    return img;
}

// The 20 pages as RGB pictures (the generated ones when the build has them).
inline const std::vector<cv::Mat>& pagesRgb() {
    static std::vector<cv::Mat> pages = [] {
        std::vector<cv::Mat> out;
        for (cv::Mat& bgr : bv::artest::loadPages()) {
            cv::Mat rgb;
            cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
            out.push_back(rgb);
        }
        return out;
    }();
    return pages;
}

class ArScene : public ::testing::Test {
protected:
    static inline std::unique_ptr<brimvale::CaptureRunner> runner_;
    static inline std::filesystem::path root_;

    static void SetUpTestSuite() {
        root_ =
            std::filesystem::temp_directory_path() / ("bv_capture_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
        bv::Paths::setPrivateDir((root_ / "suite").string());
        bv::Prefs::open((root_ / "suite" / "prefs.sqlite").string());
        bv::LogCapture quiet;
        runner_ = std::make_unique<brimvale::CaptureRunner>();
    }
    static void TearDownTestSuite() {
        runner_.reset();
        bv::Prefs::close();
        std::filesystem::remove_all(root_);
    }

    std::filesystem::path dir;
    bv::LogCapture quiet_; // "Trackable N found" and the like

    void SetUp() override {
        if (!runner_ || !runner_->ok())
            GTEST_SKIP() << "no headless OpenGL or no AR scene here";
        dir = root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        bv::Paths::setPrivateDir(dir.string());
        bv::Prefs::open((dir / "prefs.sqlite").string());
        brimvale::resetAppState();
        // the cut-out is compared with the camera's own colors; the true colors have tests of
        // their own, which switch them on
        brimvale::TrueColors::setRawForRun(true);
    }
    void TearDown() override { brimvale::TrueColors::setRawForRun(false); }

    brimvale::CaptureRunner& runner() { return *runner_; }
    brimvale::Brimvale& brimvale() { return *runner_->brimvale(); }
    bv::ArSystem& ar() { return *runner_->engine().subsystem<bv::ArSystem>(); }

    // Shows the picture to the camera; the page it finds, or null.
    bv::ImageTargetBehaviour* show(const CameraPicture& picture) {
        runner().pushPicture(toImage(picture.rgb));
        return runner().waitForPage(10);
    }

    // The capture's screen corners lie where the tracker saw the page's corners (picture
    // pixels count from their centres, screen points from the edges).
    void expectPointsOnCorners(const bv::ImageTargetBehaviour& target, float tolerance = 1.0f) {
        bv::Rect r = ar().pictureScreenRect();
        float s = r.width / float(ar().pictureWidth());
        float top = 720 - r.y - r.height;
        for (size_t i = 0; i < 4; ++i) {
            bv::Vec3 p = brimvale().points[i];
            bv::Vec2 c = target.pictureCorners()[i];
            EXPECT_NEAR(p.x, r.x + (c.x + 0.5f) * s, tolerance) << "corner " << i;
            EXPECT_NEAR(720 - p.y, top + (c.y + 0.5f) * s, tolerance) << "corner " << i;
        }
    }

    static cv::Mat readRgba(const std::string& path) {
        cv::Mat bgra = cv::imread(path, cv::IMREAD_UNCHANGED), rgba;
        if (bgra.empty() || bgra.channels() != 4)
            return {};
        cv::cvtColor(bgra, rgba, cv::COLOR_BGRA2RGBA);
        return rgba;
    }

    cv::Mat truth(const CameraPicture& picture, float w = 2000, float h = 1351) {
        return trueRectification(picture, ar().pictureScreenRect(), {1280, 720}, w, h);
    }
    // What the capture should make of the corners the tracker reported: it isolates the
    // capture's own geometry (pose, projection, grab, warp) from the tracker's error.
    cv::Mat asTracked(const CameraPicture& picture, const bv::ImageTargetBehaviour& target,
                      float w = 2000, float h = 1351) {
        std::array<cv::Point2f, 4> c;
        for (size_t i = 0; i < 4; ++i)
            c[i] = {target.pictureCorners()[i].x, target.pictureCorners()[i].y};
        return trueRectification(picture, ar().pictureScreenRect(), {1280, 720}, w, h, {2000, 1351},
                                 &c);
    }
};

} // namespace bvtest
