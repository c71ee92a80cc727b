// The AR camera placed for a tracked page: the engine's camera, with the picture's field of view,
// projects the page target's corners onto the corners seen in the picture.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <array>

#include "engine/ar/CameraModel.h"
#include "engine/ar/CameraPlacement.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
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
