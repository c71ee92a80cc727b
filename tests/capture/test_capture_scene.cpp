// The capture in the real AR scene: synthetic camera pictures of colored pages, recognised,
// grabbed from the rendered screen, rectified and saved, compared with the true rectification.

#include "tests/capture/CaptureFixture.h"

#include <cstdio>

#include "app/capture/ColoringLoader.h"
#include "app/capture/ColoringSaver.h"
#include "app/capture/TrueColors.h"
#include "app/frame/DinoStates.h"
#include "app/frame/PublicDataLoad.h"
#include "app/frame/PublicValue.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"

namespace bvtest {
namespace {

using brimvale::Brimvale;
using brimvale::PublicValue;

// PSNR inside the page, in dB. Against the true rectification the tracker's corner error (a few
// tenths of a picture pixel, three times that on the 2000-pixel-wide result) counts; against the
// rectification of the corners the tracker reported only the capture's own work counts.
constexpr double MinPsnrToTruth = 20.0;
constexpr double MinMeanPsnrToTruth = 26.0;
constexpr double MinPsnrToTracked = 22.0;
constexpr int Margin = 40; // pixels of the 2000 x 1351 picture left out at the page edge

CameraPicture coloredPicture(int page, int seed, const CameraView& view) {
    cv::Mat colored = bv::artest::colorIn(pagesRgb()[size_t(page)], seed, 40);
    cv::Mat desk = bv::artest::makeDesk({640, 480}, seed);
    cv::cvtColor(desk, desk, cv::COLOR_BGR2RGB);
    return photograph(colored, desk, view, uint64_t(seed) * 31 + 7);
}

TEST_F(ArScene, EveryPageIsRecognisedAndCapturedAsItsDinosaur) {
    cv::RNG rng(7);
    int missed = 0;
    double psnrSum = 0;
    for (int page = 0; page < 20; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        CameraPicture picture = coloredPicture(page, 700 + page, randomView(rng, 30));
        ASSERT_TRUE(picture.inside);
        bv::ImageTargetBehaviour* found = show(picture);
        if (!found) {
            // the tracker may miss a hard picture now and then; it must never mistake one
            std::printf("page %d was not recognised\n", page);
            ++missed;
            continue;
        }
        ASSERT_EQ(found->targetName, std::to_string(page));
        EXPECT_EQ(brimvale()._TargetIndex, page);
        EXPECT_EQ(brimvale::PublicDataLoad::dinoNum, page);
        bv::GameObject* dino = brimvale()._Objects[size_t(page)];
        EXPECT_TRUE(dino->activeInHierarchy()) << "the dinosaur stands on its page";
        brimvale().InitStates();
        expectPointsOnCorners(*found);

        ASSERT_TRUE(runner().capture());
        const Brimvale::Outcome& o = brimvale().lastOutcome();
        EXPECT_EQ(o.dino, page);
        ASSERT_TRUE(o.saved);
        EXPECT_EQ(o.file, (dir / ("dino_" + std::to_string(page) + ".png")).string());
        EXPECT_TRUE(dino->activeSelf()) << "shown again after the capture";

        cv::Mat saved = readRgba(o.file);
        ASSERT_EQ(saved.cols, 2000);
        ASSERT_EQ(saved.rows, 1351);
        cv::Mat inside = innerMask(saved.size(), 2000, 1351, Margin);
        double toTruth = psnr(saved, truth(picture), inside);
        EXPECT_GT(toTruth, MinPsnrToTruth);
        EXPECT_GT(psnr(saved, asTracked(picture, *found), inside), MinPsnrToTracked);
        psnrSum += toTruth;

        // the dinosaur wears it, on its own material only
        auto* renderer = dino->getComponent<bv::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        EXPECT_TRUE(renderer->hasOwnMaterial());
        EXPECT_EQ(renderer->material()->mainTexture, brimvale().lastTexture());
        EXPECT_NE(renderer->sharedMaterial()->mainTexture, brimvale().lastTexture());
        EXPECT_EQ(PublicValue::GetOnDinos(page), 1);
        EXPECT_EQ(brimvale::DinoStates::GetDinoHunger(page), 100);
    }
    EXPECT_LE(missed, 2);
    EXPECT_GT(psnrSum / (20 - missed), MinMeanPsnrToTruth);
}

TEST_F(ArScene, SteeplyAngledPageComesOutUpright) {
    CameraView view;
    view.tiltDeg = 40;
    view.tiltDirectionDeg = 30;
    view.rollDeg = 20;
    view.pageWidthShare = 0.6;
    view.noise = 2;
    CameraPicture picture = coloredPicture(5, 77, view);
    ASSERT_TRUE(picture.inside);
    bv::ImageTargetBehaviour* found = show(picture);
    ASSERT_NE(found, nullptr);
    brimvale().InitStates();
    expectPointsOnCorners(*found);
    ASSERT_TRUE(runner().capture());
    cv::Mat saved = readRgba(brimvale().lastOutcome().file);
    ASSERT_FALSE(saved.empty());
    cv::Mat expected = truth(picture);
    EXPECT_GT(psnr(saved, expected, innerMask(saved.size(), 2000, 1351, Margin)), MinPsnrToTruth);
    EXPECT_GT(psnr(saved, asTracked(picture, *found), innerMask(saved.size(), 2000, 1351, Margin)),
              MinPsnrToTracked);
    // the page's top-left quarter is the picture's, not a mirrored or turned one's
    cv::Rect quarter(0, 0, 1000, 675);
    cv::Mat flipped;
    cv::flip(expected, flipped, 1);
    cv::Mat all(quarter.size(), CV_8U, cv::Scalar(255));
    EXPECT_GT(psnr(saved(quarter), expected(quarter), all),
              psnr(saved(quarter), flipped(quarter), all) + 6);
}

TEST_F(ArScene, SmallerTargetLeavesTheRestTransparentBlack) {
    CameraPicture picture = coloredPicture(9, 5, CameraView{});
    ASSERT_NE(show(picture), nullptr);
    bv::GameObject* target = brimvale()._Targets[9];
    auto* itb = target->getComponent<bv::ImageTargetBehaviour>();
    auto* box = target->getComponent<bv::BoxCollider>();
    const float oldW = itb->width, oldH = itb->height;
    const bv::Vec3 oldSize = box->size;
    itb->width = 1000;
    itb->height = 675.5f;
    box->size = {1000, 0, 675.5f};
    runner().step(2);
    bool captured = runner().capture();
    itb->width = oldW;
    itb->height = oldH;
    box->size = oldSize;
    ASSERT_TRUE(captured);
    cv::Mat saved = readRgba(brimvale().lastOutcome().file);
    ASSERT_EQ(saved.size(), cv::Size(2000, 1351));
    cv::Mat expected = truth(picture, 1000, 675.5f);
    EXPECT_GT(psnr(saved, expected, innerMask(saved.size(), 1000, 675, Margin / 2)),
              MinPsnrToTruth);
    cv::Mat outside(saved.size(), CV_8U, cv::Scalar(255));
    outside(cv::Rect(0, 0, 1002, 678)) = 0;
    cv::Mat rest;
    saved.copyTo(rest, outside);
    EXPECT_EQ(cv::countNonZero(rest.reshape(1)), 0) << "every channel, alpha too, is 0 there";
    // the file holds exactly what the dinosaur wears
    bv::Image worn = brimvale().lastTexture()->toImage();
    ASSERT_EQ(worn.pixels.size(), saved.total() * 4);
    EXPECT_TRUE(std::equal(worn.pixels.begin(), worn.pixels.end(), saved.data));
}

TEST_F(ArScene, WithoutSavingTheDinosaurStillWearsItAndIsOwned) {
    CameraPicture picture = coloredPicture(13, 8, CameraView{});
    ASSERT_NE(show(picture), nullptr);
    brimvale()._IsSave = false;
    bool captured = runner().capture();
    brimvale()._IsSave = true;
    ASSERT_TRUE(captured);
    EXPECT_TRUE(brimvale().lastOutcome().grabbed);
    EXPECT_FALSE(brimvale().lastOutcome().saved);
    EXPECT_FALSE(std::filesystem::exists(dir / "dino_13.png"));
    auto* renderer = brimvale()._Objects[13]->getComponent<bv::MeshRenderer>();
    EXPECT_EQ(renderer->material()->mainTexture, brimvale().lastTexture());
    EXPECT_EQ(PublicValue::GetOnDinos(13), 1);
    EXPECT_EQ(brimvale::DinoStates::GetDinoHunger(13), 100);
    EXPECT_EQ(bv::Prefs::getString("OnDinos"), "0|0|0|0|0|0|0|0|0|0|0|0|0|1|0|0|0|0|0|0");
}

TEST_F(ArScene, CapturingPageSevenTwiceKeepsTheSecond) {
    CameraPicture first = coloredPicture(7, 1, CameraView{});
    CameraPicture second = coloredPicture(7, 2, CameraView{});
    ASSERT_NE(show(first), nullptr);
    ASSERT_TRUE(runner().capture());
    ASSERT_NE(show(second), nullptr);
    ASSERT_TRUE(runner().capture());
    cv::Mat saved = readRgba((dir / "dino_7.png").string());
    ASSERT_FALSE(saved.empty());
    cv::Mat mask = innerMask(saved.size(), 2000, 1351, Margin);
    double toSecond = psnr(saved, truth(second), mask);
    double toFirst = psnr(saved, truth(first), mask);
    EXPECT_GT(toSecond, MinPsnrToTruth);
    EXPECT_GT(toSecond, toFirst + 3);
}

// Two captures grabbed in one frame, with true colors on so that both dinosaurs wait for theirs:
// each dinosaur comes to wear its own capture, as saved, whichever comes in first.
TEST_F(ArScene, TwoDinosaursCapturedInOneFrameEachWearTheirOwn) {
    CameraPicture picture = coloredPicture(5, 6, CameraView{});
    ASSERT_NE(show(picture), nullptr);
    brimvale::TrueColors::setRawForRun(false);
    const int tracked = brimvale()._TargetIndex, before = brimvale().capturesFinished();
    for (int dino : {4, 5}) {
        brimvale().SetTargetIndex(dino);
        brimvale().Coloring(); // the second one's screen corners serve both grabs
    }
    brimvale().SetTargetIndex(tracked);
    for (int i = 0; i < 120 && brimvale().capturesFinished() < before + 2; ++i)
        runner().step();
    ASSERT_EQ(brimvale().capturesFinished(), before + 2);
    // page 4 is not in view: its dinosaur goes back to hiding, as its page's handler keeps it
    brimvale()._Objects[4]->setActive(false);
    for (int dino : {4, 5}) {
        SCOPED_TRACE("dinosaur " + std::to_string(dino));
        cv::Mat saved = readRgba((dir / ("dino_" + std::to_string(dino) + ".png")).string());
        ASSERT_FALSE(saved.empty());
        auto* renderer = brimvale()._Objects[size_t(dino)]->getComponent<bv::MeshRenderer>();
        ASSERT_TRUE(renderer && renderer->material()->mainTexture);
        auto* texture = dynamic_cast<bv::Texture2D*>(renderer->material()->mainTexture.get());
        ASSERT_TRUE(texture);
        bv::Image worn = texture->toImage();
        ASSERT_EQ(worn.pixels.size(), saved.total() * 4);
        EXPECT_TRUE(std::equal(worn.pixels.begin(), worn.pixels.end(), saved.data));
    }
}

TEST_F(ArScene, OwnedAndHungryInThePressFrameHiddenForTheGrabAndTheNext) {
    CameraPicture picture = coloredPicture(2, 3, CameraView{});
    ASSERT_NE(show(picture), nullptr);
    bv::GameObject* dino = brimvale()._Objects[2];
    ASSERT_TRUE(dino->activeSelf());
    brimvale().Coloring();
    // before any frame ran: the state is there, the picture is not
    EXPECT_FALSE(dino->activeSelf());
    EXPECT_EQ(PublicValue::GetOnDinos(2), 1);
    EXPECT_EQ(PublicValue::DinoNumber, 2);
    EXPECT_TRUE(brimvale::PublicDataLoad::dinoSelectCheck);
    EXPECT_EQ(bv::Prefs::getString("DinoHunger"), "0|0|100|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0");
    EXPECT_FALSE(std::filesystem::exists(dir / "dino_2.png"));
    runner().step(); // the grabbed frame: rendered without it, cut out and put on it at its end
    EXPECT_FALSE(dino->activeSelf());
    EXPECT_EQ(brimvale()._Objects[2]->getComponent<bv::MeshRenderer>()->material()->mainTexture,
              brimvale().lastTexture());
    // the file is written off the main thread; whoever reads it waits for it, complete
    brimvale::ColoringSaver::waitUntilWritten();
    EXPECT_TRUE(std::filesystem::exists(dir / "dino_2.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "dino_2.png.part"));
    runner().step(); // the next one, still without it; shown at its end
    EXPECT_TRUE(dino->activeSelf());
}

TEST_F(ArScene, ALoaderOpenedRightAfterTheGrabGetsTheNewColoringWhole) {
    CameraPicture first = coloredPicture(9, 4, CameraView{}), second = coloredPicture(9, 5, {});
    ASSERT_NE(show(first), nullptr);
    ASSERT_TRUE(runner().capture());
    ASSERT_NE(show(second), nullptr);
    brimvale().Coloring();
    runner().step(); // grabbed; its file is on its way
    bv::Image loaded;
    ASSERT_EQ(brimvale::ColoringLoader::load(
                  {9}, [&](int, bv::Image&& picture, std::vector<uint8_t>&&) { loaded = picture; }),
              1);
    ASSERT_EQ(loaded.width, 2000);
    ASSERT_EQ(loaded.channels, 4);
    cv::Mat rgba(loaded.height, loaded.width, CV_8UC4, loaded.pixels.data());
    cv::Mat mask = innerMask(rgba.size(), 2000, 1351, Margin);
    EXPECT_GT(psnr(rgba, truth(second), mask), psnr(rgba, truth(first), mask) + 3);
    runner().step(2);
}

} // namespace
} // namespace bvtest
