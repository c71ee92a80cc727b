// The AR camera placed for a tracked page: the engine's camera, with the picture's field of view,
// projects the page target's corners onto the corners seen in the picture.

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>

#include "engine/ar/CameraModel.h"
#include "engine/ar/CameraPlacement.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "tests/ar/support/SyntheticScene.h"
#include "tests/capture/support/CaptureAccuracy.h"
#include "tests/capture/support/CapturePictures.h"

namespace bvtest {
namespace {

TEST(CameraPlacement, EngineCameraSeesThePageWhereThePictureShowsIt) {
    const cv::Size picture(640, 480);
    bv::Engine engine;
    engine.scenes().createScene("Test");
    bv::Screen::setSize(picture.width, picture.height);
    auto* target = bv::GameObject::create("7");
    target->transform().setPosition({300, 0, -120});
    target->transform().setRotation(bv::Quat::euler(0, 30, 0)); // the world may turn the page
    auto* camObj = bv::GameObject::create("ARCamera");
    auto* cam = camObj->addComponent<bv::Camera>();
    cam->nearClip = 10;
    cam->farClip = 100000;
    const bv::CameraIntrinsics k = bv::CameraIntrinsics::fromVerticalFov(picture, 60);
    cam->fieldOfView = float(k.verticalFovDeg());

    struct Case {
        double tilt, direction, roll, share;
        cv::Point2d offset;
    } cases[] = {{0, 0, 0, 0.6, {}},
                 {35, 20, 10, 0.6, {0.1, -0.05}},
                 {55, 200, -25, 0.5, {-0.15, 0.1}},
                 {20, 90, 170, 0.7, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("tilt " + std::to_string(c.tilt) + " roll " + std::to_string(c.roll));
        CameraView view;
        view.tiltDeg = c.tilt;
        view.tiltDirectionDeg = c.direction;
        view.rollDeg = c.roll;
        view.pageWidthShare = c.share;
        view.offset = c.offset;
        const cv::Matx33d h = cameraHomography({2000, 1351}, view, picture);
        bv::CameraPose pose;
        ASSERT_TRUE(bv::estimatePose(k, h, {2000, 1351}, 2000, 1351, pose));
        bv::CameraPlacement at =
            bv::placeCamera(pose, target->transform().position(), target->transform().rotation());
        camObj->transform().setPositionAndRotation(at.position, at.rotation);

        const cv::Vec3d page[4] = {{0, 0, 1}, {2000, 0, 1}, {0, 1351, 1}, {2000, 1351, 1}};
        const bv::Vec3 local[4] = {
            {-1000, 0, 675.5f}, {1000, 0, 675.5f}, {-1000, 0, -675.5f}, {1000, 0, -675.5f}};
        for (int i = 0; i < 4; ++i) {
            cv::Vec3d q = h * page[i];
            // picture pixels count their centres from 0, screen points their edges
            double u = q[0] / q[2] + 0.5, v = q[1] / q[2] + 0.5;
            bv::Vec3 s = cam->worldToScreenPoint(target->transform().transformPoint(local[i]));
            EXPECT_NEAR(s.x, u, 0.25) << "corner " << i;
            EXPECT_NEAR(picture.height - s.y, v, 0.25) << "corner " << i;
            EXPECT_GT(s.z, 0) << "in front of the camera";
        }
        // the printed side faces the camera: it stands above the page
        EXPECT_GT(target->transform().inverseTransformPoint(at.position).y, 0);
    }
    bv::Screen::setSize(1280, 720);
}

// The tracker's corners carry a tenth of a pixel or two of error that no camera explains, and at
// the far corners of a steep view through a wide lens each tenth is several pixels of the cut-out
// coloring; the correction after the projection draws the target's corners exactly on them. A
// pose that misses by more than a small misfit is left uncorrected.
TEST(CameraPlacement, TheCorrectedProjectionDrawsTheCornersWhereTheyWereTracked) {
    const cv::Size picture(640, 480);
    bv::Engine engine;
    engine.scenes().createScene("Test");
    bv::Screen::setSize(picture.width, picture.height);
    auto* target = bv::GameObject::create("3");
    auto* camObj = bv::GameObject::create("ARCamera");
    auto* cam = camObj->addComponent<bv::Camera>();
    cam->nearClip = 10;
    cam->farClip = 100000;
    const bv::Vec3 local[4] = {
        {-1000, 0, 675.5f}, {1000, 0, 675.5f}, {-1000, 0, -675.5f}, {1000, 0, -675.5f}};
    cv::RNG rng(5);
    for (double hfov : {50.0, 80.0, 96.0}) {
        for (double direction : {30.0, 150.0, 250.0}) {
            SCOPED_TRACE("fov " + std::to_string(hfov) + " towards " + std::to_string(direction));
            CameraView view;
            view.fovDeg = verticalFov(hfov, picture);
            view.tiltDeg = 60;
            view.tiltDirectionDeg = direction;
            view.pageWidthShare = 0.6;
            const cv::Matx33d h = cameraHomography({2000, 1351}, view, picture);
            std::array<cv::Point2f, 4> tracked;
            const cv::Vec3d page[4] = {{0, 0, 1}, {2000, 0, 1}, {0, 1351, 1}, {2000, 1351, 1}};
            for (size_t i = 0; i < 4; ++i) {
                const cv::Vec3d q = h * page[i];
                tracked[i] = cv::Point2f(float(q[0] / q[2] + rng.gaussian(0.15)),
                                         float(q[1] / q[2] + rng.gaussian(0.15)));
            }
            tracked[1].x += 0.3f;
            bv::CameraIntrinsics k = bv::CameraIntrinsics::fromVerticalFov(picture, 60);
            bv::CameraPose pose;
            ASSERT_TRUE(bv::estimatePose(k, h, {2000, 1351}, 2000, 1351, pose));
            ASSERT_TRUE(bv::refinePoseAndFocal(k, 0.8, 0.25, tracked, 2000, 1351, pose));
            bv::CameraPlacement at = bv::placeCamera(pose, target->transform().position(),
                                                     target->transform().rotation());
            camObj->transform().setPositionAndRotation(at.position, at.rotation);
            cam->resetProjectionMatrix();
            cam->fieldOfView = float(k.verticalFovDeg());
            auto drawn = [&] {
                bv::PageCorners out;
                for (size_t i = 0; i < 4; ++i) {
                    const bv::Vec3& p = local[i];
                    const bv::Vec3 s =
                        cam->worldToScreenPoint(target->transform().transformPoint(p));
                    EXPECT_GT(s.z, 0) << "in front of the camera";
                    // screen points count from the bottom edge, picture pixels from the top centre
                    out[i] = {s.x - 0.5f, float(picture.height) - s.y - 0.5f};
                }
                return out;
            };
            const double plain = bv::artest::coloringOffset(drawn(), tracked);
            bv::Mat4 correction;
            ASSERT_TRUE(bv::pictureCorrection(k, pose, 2000, 1351, tracked, correction));
            cam->setProjectionMatrix(correction * cam->projectionMatrix());
            const bv::PageCorners corrected = drawn();
            for (size_t i = 0; i < 4; ++i)
                EXPECT_LT(cv::norm(corrected[i] - tracked[i]), 0.01) << "corner " << i;
            EXPECT_LT(bv::artest::coloringOffset(corrected, tracked), 0.2)
                << "uncorrected " << plain;

            // corners three pixels from where the camera puts them: no small misfit
            std::array<cv::Point2f, 4> elsewhere = tracked;
            elsewhere[2] += cv::Point2f(3, 0);
            EXPECT_FALSE(bv::pictureCorrection(k, pose, 2000, 1351, elsewhere, correction));
        }
    }
    bv::Screen::setSize(1280, 720);
}

// The focal length is found from a slanted page even when the guess is far off and the slant
// small (the focal length and the page's distance then trade off along a long, narrow valley):
// the projection then puts every corner where the picture has it.
TEST(CameraModel, TheFocalFitFindsTheFieldOfViewFromAFarGuess) {
    const cv::Size picture(640, 480);
    struct Case {
        double horizontalFov, tilt, direction;
    } cases[] = {{40, 10, 30}, {40, 15, 200}, {50, 10, 120}, {80, 10, 300}, {96, 25, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE("fov " + std::to_string(c.horizontalFov) + " tilt " + std::to_string(c.tilt));
        CameraView view;
        view.fovDeg = verticalFov(c.horizontalFov, picture);
        view.tiltDeg = c.tilt;
        view.tiltDirectionDeg = c.direction;
        view.pageWidthShare = 0.6;
        const cv::Matx33d h = cameraHomography({2000, 1351}, view, picture);
        std::array<cv::Point2f, 4> corners;
        const cv::Vec3d page[4] = {{0, 0, 1}, {2000, 0, 1}, {0, 1351, 1}, {2000, 1351, 1}};
        for (int i = 0; i < 4; ++i) {
            const cv::Vec3d q = h * page[i];
            corners[size_t(i)] = cv::Point2f(float(q[0] / q[2]), float(q[1] / q[2]));
        }
        bv::CameraIntrinsics k = bv::CameraIntrinsics::fromVerticalFov(picture, 60);
        bv::CameraPose pose;
        ASSERT_TRUE(bv::estimatePose(k, h, {2000, 1351}, 2000, 1351, pose));
        double after = 0;
        ASSERT_TRUE(bv::refinePoseAndFocal(k, 0.8, 0.25, corners, 2000, 1351, pose, &after));
        EXPECT_NEAR(k.verticalFovDeg(), view.fovDeg, 1.0);
        // (what is left is the test camera's principal point, half a pixel off the centre)
        EXPECT_LT(pose.reprojectionError, 0.2);
    }
}

} // namespace
} // namespace bvtest
