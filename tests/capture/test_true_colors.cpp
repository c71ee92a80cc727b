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

// Light falling off across the page (a lamp at one side) is taken out smoothly: the paper is
// white from one end to the other with no steps between neighbouring pixels, alpha is kept and
// nothing beyond the page's corner is touched, whichever way the rows are corrected.
TEST(TrueColorsAlone, LightFallingOffAcrossThePageLeavesNoSteps) {
    const cv::Mat& line = pagesRgb()[4];
    cv::Mat big, art, artBig;
    cv::resize(line, big, {1800, 1216}, 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(line, art, cv::COLOR_RGB2GRAY);
    cv::cvtColor(big, artBig, cv::COLOR_RGB2GRAY);
    cv::Mat lit = underLight(big, {"warm lamp", {1.0, 0.70, 0.38}, 1.0});
    // a further 45% fall-off from left to right, in linear light
    for (int y = 0; y < lit.rows; ++y)
        for (int x = 0; x < lit.cols; ++x) {
            cv::Vec3b& p = lit.at<cv::Vec3b>(y, x);
            const double k = 1.0 - 0.45 * x / (lit.cols - 1);
            for (int c = 0; c < 3; ++c)
                p[c] = cv::saturate_cast<uint8_t>(
                    255.0 * std::pow(std::pow(p[c] / 255.0, 2.2) * k, 1 / 2.2));
        }
    bv::Image picture(2000, 1351, 4);
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        picture.pixels[i] = 77, picture.pixels[i + 1] = 88, picture.pixels[i + 2] = 99;
        picture.pixels[i + 3] = uint8_t(i / 4 % 251);
    }
    for (int y = 0; y < lit.rows; ++y)
        for (int x = 0; x < lit.cols; ++x)
            for (int c = 0; c < 3; ++c)
                picture.pixels[(size_t(y) * 2000 + size_t(x)) * 4 + size_t(c)] =
                    lit.at<cv::Vec3b>(y, x)[c];
    const bv::Image before = picture;
    const TrueColors::Correction fix = TrueColors::measure(picture, art, lit.cols, lit.rows);
    ASSERT_TRUE(fix.usable());
    fix.correctAll(picture);
    // sixteen pixels at a time (where the processor can) or one at a time: the same bytes
    bv::Image plain = before;
    TrueColors::setWideLookups(false);
    fix.correctAll(plain);
    TrueColors::setWideLookups(true);
    EXPECT_TRUE(plain.pixels == picture.pixels) << "the two ways of correcting differ";

    cv::Mat paper = artBig > 250, lines = artBig < 200, near;
    cv::dilate(lines, near, cv::getStructuringElement(cv::MORPH_RECT, {9, 9}));
    paper &= ~near;
    const auto at = [&](int x, int y, int c) {
        return int(picture.pixels[(size_t(y) * 2000 + size_t(x)) * 4 + size_t(c)]);
    };
    int worstStep = 0, darkest = 255, checked = 0;
    for (int y = 40; y < lit.rows - 40; y += 7)
        for (int x = 40; x < lit.cols - 41; ++x)
            if (paper.at<uint8_t>(y, x) && paper.at<uint8_t>(y, x + 1)) {
                for (int c = 0; c < 3; ++c)
                    darkest = std::min(darkest, at(x, y, c));
                // where the camera saw the same color twice, the correction alone makes a step
                const size_t i = (size_t(y) * 2000 + size_t(x)) * 4;
                if (std::memcmp(&before.pixels[i], &before.pixels[i + 4], 3) != 0)
                    continue;
                ++checked;
                for (int c = 0; c < 3; ++c)
                    worstStep = std::max(worstStep, std::abs(at(x + 1, y, c) - at(x, y, c)));
            }
    ASSERT_GT(checked, 10000);
    EXPECT_LE(worstStep, 1) << "a step in the paper's correction";
    EXPECT_GE(darkest, 235) << "paper left grey where the light fell off";
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        const size_t x = i / 4 % 2000, y = i / 4 / 2000;
        ASSERT_EQ(picture.pixels[i + 3], before.pixels[i + 3]) << "alpha changed";
        if (x >= size_t(lit.cols) || y >= size_t(lit.rows)) {
            ASSERT_EQ(std::memcmp(&picture.pixels[i], &before.pixels[i], 4), 0)
                << "beyond the page at " << x << "," << y;
        }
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
