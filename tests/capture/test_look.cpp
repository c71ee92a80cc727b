// Pictures for the eye: the AR scene with a page and its dinosaur standing on it, before and
// after the capture (build/ar_page.png, build/ar_colored.png).

#include "tests/capture/CaptureFixture.h"

#include "engine/render/RenderSystem.h"

namespace bvtest {
namespace {

TEST_F(ArScene, LookDinosaurOnItsPageBeforeAndAfterTheCapture) {
    CameraView view;
    view.tiltDeg = 35;
    view.tiltDirectionDeg = 180; // seen from its bottom edge, as a child holds the phone
    view.pageWidthShare = 0.7;
    view.offset = {0, 0.05};
    view.noise = 1.5;
    cv::Mat colored = bv::artest::colorIn(pagesRgb()[5], 42, 60);
    cv::Mat desk = bv::artest::makeDesk({640, 480}, 42, false);
    cv::cvtColor(desk, desk, cv::COLOR_BGR2RGB);
    CameraPicture picture = photograph(colored, desk, view, 3);
    ASSERT_NE(show(picture), nullptr);
    runner().step(2);
    auto* render = runner().engine().subsystem<bv::RenderSystem>();
    const std::string out = BRIMVALE_BINARY_DIR;
    EXPECT_TRUE(render->saveScreenshot(out + "/ar_page.png"));
    ASSERT_TRUE(runner().capture());
    runner().step(2);
    EXPECT_TRUE(render->saveScreenshot(out + "/ar_colored.png"));
}

} // namespace
} // namespace bvtest
