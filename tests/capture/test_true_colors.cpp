// True colors: the page's paper and lines tell the light, and the coloring is saved as it looks
// on paper. The correction on its own, and end to end in the AR scene.

#include "tests/capture/CaptureFixture.h"

#include <span>

#include "app/capture/TrueColors.h"
#include "engine/image/ImageCodec.h"
#include "engine/render/Texture2D.h"
#include "tests/capture/support/CaptureAccuracy.h"
#include "tests/capture/support/TrueColorScene.h"

namespace bvtest {
namespace {

using brimvale::TrueColors;

const Light Lights[] = {{"warm lamp", {1.0, 0.70, 0.38}, 1.0},
                        {"daylight, dark", {0.78, 0.90, 1.0}, 0.4},
                        {"dim room", {0.85, 1.0, 0.70}, 0.7}};

TEST(TrueColorsAlone, PaperTurnsWhiteAndPaintsTheirOwnColors) {
    const cv::Mat& line = pagesRgb()[4];
    cv::Mat colored = bv::artest::colorIn(line, 8, 40), big, art;
    cv::resize(colored, big, {2000, 1351}, 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(line, art, cv::COLOR_RGB2GRAY);
    for (const Light& light : Lights) {
        SCOPED_TRACE(light.name);
        cv::Mat lit = underLight(big, light), rgba;
        cv::cvtColor(lit, rgba, cv::COLOR_RGB2RGBA);
        bv::Image picture(2000, 1351, 4);
        std::memcpy(picture.pixels.data(), rgba.data, picture.pixels.size());
        const ColorError before = colorError(rgba, colored);
        const TrueColors::Estimate e = TrueColors::correct(picture, art, 2000, 1351);
        ASSERT_TRUE(e.usable);
        const ColorError after =
            colorError(cv::Mat(1351, 2000, CV_8UC4, picture.pixels.data()), colored);
        ASSERT_TRUE(before.measured && after.measured);
        EXPECT_LT(after.paper, 2.0);
        EXPECT_LT(after.painted, 3.0);
        EXPECT_LT(after.painted, before.painted);
    }
}

TEST(TrueColorsAlone, APictureThatTellsNothingIsLeftAsItIs) {
    bv::Image black(2000, 1351, 4), keep;
    for (size_t i = 3; i < black.pixels.size(); i += 4)
        black.pixels[i] = 255;
    keep = black;
    EXPECT_FALSE(TrueColors::correct(black, cv::Mat(), 2000, 1351).usable) << "too dark";
    EXPECT_EQ(black.pixels, keep.pixels);
    bv::Image tiny(8, 8, 4);
    EXPECT_FALSE(TrueColors::correct(tiny, cv::Mat(), 8, 8).usable);
}

TEST_F(ArScene, TheCaptureSavesTheTrueColorsUnlessSwitchedOff) {
    cv::Mat colored = bv::artest::colorIn(pagesRgb()[11], 21, 40);
    cv::Mat desk = bv::artest::makeDesk({640, 480}, 21);
    cv::cvtColor(desk, desk, cv::COLOR_BGR2RGB);
    for (const Light& light : Lights) {
        SCOPED_TRACE(light.name);
        const LightResult r = captureUnderLight(runner(), colored, desk, light, 5);
        ASSERT_TRUE(r.captured);
        EXPECT_LT(r.corrected.paper, 3.0);
        EXPECT_LT(r.corrected.painted, 5.0);
        EXPECT_LT(r.corrected.painted, r.raw.painted);
    }
    // the preference switches them off for good, the command line for one run: either way the
    // saved picture is the camera's, exactly
    CameraPicture picture =
        photograph(underLight(colored, Lights[0]), underLight(desk, Lights[0]), CameraView{}, 9);
    auto capturedFile = [&] {
        const CaptureAccuracy a = measureCapture(runner(), picture);
        bv::Image file;
        EXPECT_TRUE(a.saved && bv::loadImageFile(a.file, file));
        return file.pixels;
    };
    TrueColors::setRawForRun(true);
    const std::vector<uint8_t> raw = capturedFile();
    TrueColors::setRawForRun(false);
    const std::vector<uint8_t> corrected = capturedFile();
    bv::Prefs::setInt(TrueColors::PrefKey, 0);
    const std::vector<uint8_t> offByPreference = capturedFile();
    EXPECT_EQ(offByPreference, raw);
    EXPECT_NE(corrected, raw);
    // and the dinosaur wears what was saved
    bv::Prefs::deleteKey(TrueColors::PrefKey);
    const std::vector<uint8_t> again = capturedFile();
    auto tex = brimvale().lastTexture();
    ASSERT_TRUE(tex);
    std::span<const uint8_t> px = std::as_const(*tex).rawPixels();
    cv::Mat bottomUp(1351, 2000, CV_8UC4, const_cast<uint8_t*>(px.data())), upright;
    cv::flip(bottomUp, upright, 0);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), upright.data));
}

} // namespace
} // namespace bvtest
