// Pages in a child's evening room, seen by a cheap camera: dim and colored light, a moving hand,
// noise and JPEG, dark crayons, a hand over the page, a page half out of the picture.

#include "content/art/dinos/Species.h"
#include "engine/ar/PageTracker.h"
#include "tests/ar/ArFixture.h"

#include <gtest/gtest.h>

namespace bv {
namespace {

using artest::book;

std::vector<PageDetection> detect(const cv::Mat& bgr) {
    cv::Mat ink;
    FeatureExtractor::inkImage(bgr, ink);
    return book().recognizer->detect(ink, 1);
}

// Light and camera at their worst together: a lamp at 35 to 60 percent, its cast, dark corners,
// a 5 to 9 pixel smear, noise and JPEG at 35.
artest::RoomLook evening(cv::RNG& rng) {
    artest::RoomLook room = rng.uniform(0, 2) ? artest::warmLamp(rng) : artest::coolWindow(rng);
    room.light = rng.uniform(0.35, 0.6);
    room.vignette = rng.uniform(0.3, 0.55);
    room.motionLength = rng.uniform(5.0, 9.0);
    room.motionAngleDeg = rng.uniform(0.0, 180.0);
    room.noiseSigma = rng.uniform(4.0, 8.0);
    room.jpegQuality = 35;
    return room;
}

TEST(Room, ThePageIsFoundWhateverTheRoomDoesToIt) {
    struct Sight {
        const char* what;
        bool dark, evening;
        double hand;
        bool outside;
    };
    const Sight sights[] = {
        {"dark crayons", true, false, 0, false},
        {"a hand over a third of it", false, false, 0.33, false},
        {"a third out of the picture", false, false, 0, true},
        {"an evening lamp and a shaking camera", false, true, 0, false},
    };
    cv::RNG rng(2026);
    int page = 3;
    for (const Sight& s : sights) {
        SCOPED_TRACE(s.what);
        int placed = 0;
        for (int k = 0; k < 4; ++k, page = (page + 7) % bv::art::SpeciesCount) {
            const cv::Mat& picture = book().pages[size_t(page)];
            artest::ViewParams view =
                artest::randomView(rng, rng.uniform(10.0, 45.0), rng.uniform(0.5, 0.8), 0.5);
            artest::RoomLook room;
            if (s.evening) {
                room = evening(rng);
                view.gain = 1;
            }
            view.handCover = s.hand;
            view.handSeed = uint64_t(page);
            if (s.outside)
                artest::pushPartlyOut(view, rng, 0.67, picture.size());
            const cv::Mat colored =
                s.dark ? artest::colorInDark(picture, page) : artest::colorIn(picture, page);
            const artest::SyntheticFrame frame = artest::renderRoom(
                colored, artest::makeDesk({640, 480}, 300 + page), view, room, uint64_t(page));
            const auto found = detect(frame.bgr);
            ASSERT_LE(found.size(), 1u);
            if (found.empty())
                continue;
            EXPECT_EQ(found[0].target, page) << "never another page";
            placed += found[0].target == page &&
                      artest::cornerError(
                          found[0].corners,
                          PageRecognizer::corners(frame.homography, picture.size())) <= 5.0;
        }
        // where all of it comes together one in four may be missed (the benchmark counts how
        // many), none where one thing alone does
        EXPECT_GE(placed, s.evening ? 3 : 4);
    }
}

// A page seen through a camera that moves while its shutter is open, under a dim lamp: the
// smear is read from the frame, and the copy squeezed along it finds the page. (Such a frame is
// grainy too, and the coarser keypoints most often find it before the copy is made; they are
// put after it here.)
TEST(Room, ASmearedPageIsFoundThroughTheCopySqueezedAlongTheSmear) {
    RecognizerSettings squeezedFirst;
    squeezedFirst.coarseFirstFaintAbove = 1;
    const PageRecognizer recognizer(book().dataset, squeezedFirst);
    cv::RNG rng(31);
    for (int k = 0; k < 4; ++k) {
        const int page = (5 + 6 * k) % bv::art::SpeciesCount;
        SCOPED_TRACE(page);
        const cv::Mat& picture = book().pages[size_t(page)];
        artest::ViewParams view =
            artest::randomView(rng, rng.uniform(10.0, 40.0), rng.uniform(0.55, 0.8), 0.3);
        view.gain = 1;
        artest::RoomLook room;
        room.light = rng.uniform(0.4, 0.6);
        room.motionLength = rng.uniform(8.0, 9.0);
        room.motionAngleDeg = 45.0 * k + rng.uniform(0.0, 20.0);
        room.noiseSigma = 4;
        room.jpegQuality = 50;
        const artest::SyntheticFrame frame =
            artest::renderRoom(artest::colorIn(picture, page), artest::makeDesk({640, 480}, 40 + k),
                               view, room, uint64_t(k));
        cv::Mat ink;
        FeatureExtractor::inkImage(frame.bgr, ink);
        const auto found = recognizer.detect(ink, 1);
        const RecognizerStats& stats = recognizer.lastStats();
        EXPECT_LT(stats.anisotropy, recognizer.settings().smearedBelow);
        EXPECT_TRUE(stats.squeezed);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].target, page);
        EXPECT_LE(artest::cornerError(found[0].corners,
                                      PageRecognizer::corners(frame.homography, picture.size())),
                  5.0);
    }
}

// Where the first look goes: a sharp frame in good light to the frame's own keypoints, which
// place a page most exactly; a grainy one (an evening lamp and a cheap camera) to the coarser
// ones, which find it more often. What the first look finds is found with those keypoints alone.
TEST(Room, AGrainyFrameIsLookedAtWithTheCoarserKeypointsFirst) {
    struct Sight {
        const char* what;
        bool evening;
    };
    const Sight sights[] = {{"daylight", false}, {"an evening lamp", true}};
    const RecognizerSettings& settings = book().recognizer->settings();
    cv::RNG rng(21);
    for (const Sight& s : sights) {
        SCOPED_TRACE(s.what);
        int firstLook = 0;
        for (int k = 0; k < 3; ++k) {
            const int page = (3 + 5 * k) % bv::art::SpeciesCount;
            SCOPED_TRACE(page);
            const cv::Mat& picture = book().pages[size_t(page)];
            artest::ViewParams view =
                artest::randomView(rng, rng.uniform(10.0, 30.0), rng.uniform(0.6, 0.8), 0.0);
            artest::RoomLook room;
            if (s.evening) {
                room = evening(rng);
                view.gain = 1;
            }
            const artest::SyntheticFrame frame =
                artest::renderRoom(artest::colorIn(picture, page),
                                   artest::makeDesk({640, 480}, 60 + k), view, room, uint64_t(k));
            const auto found = detect(frame.bgr);
            const RecognizerStats& stats = book().recognizer->lastStats();
            EXPECT_EQ(stats.faint > settings.coarseFirstFaintAbove, s.evening)
                << "faint " << stats.faint;
            if (stats.passes == 1) {
                EXPECT_EQ(stats.coarse, s.evening);
            }
            firstLook += stats.passes == 1;
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].target, page);
            EXPECT_LE(artest::cornerError(found[0].corners, PageRecognizer::corners(
                                                                frame.homography, picture.size())),
                      5.0);
        }
        EXPECT_GE(firstLook, 2);
    }
}

// The same light and camera on desks with no page of the book (some with a page of another
// book): nothing is reported. A wrong dinosaur is worse than none.
TEST(Room, AnEveningDeskWithoutThePageShowsNothing) {
    cv::RNG rng(7);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const cv::Mat desk = artest::makeDesk({640, 480}, 900 + i, i % 3 != 0);
        const artest::RoomLook room = evening(rng);
        // the desk alone, through the camera: a page far off screen draws nothing
        artest::ViewParams view;
        view.shift = {5000, 5000};
        view.gain = 1;
        const artest::SyntheticFrame frame =
            artest::renderRoom(book().pages[0], desk, view, room, uint64_t(i));
        EXPECT_TRUE(detect(frame.bgr).empty());
    }
}

// Three seconds of a page held up by a shaking hand under a flickering lamp: followed from the
// first frame to the last, never as another page.
TEST(Room, AHandHeldPageIsFollowedThroughShakeBlurAndFlicker) {
    const int page = 9;
    const std::vector<artest::SyntheticFrame> video = artest::handHeldVideo(
        artest::colorIn(book().pages[page], 5), artest::makeDesk({640, 480}, 77), 11);
    PageTracker tracker(book().recognizer);
    int placed = 0, found = 0;
    for (size_t f = 0; f < video.size(); ++f) {
        for (const TargetObservation& o : tracker.process(video[f].bgr)) {
            ASSERT_EQ(o.target, page) << "frame " << f;
            found += o.status == TrackingStatus::Found;
            placed += o.status != TrackingStatus::Lost &&
                      artest::cornerError(
                          o.corners, PageRecognizer::corners(video[f].homography,
                                                             book().pages[page].size())) <= 5.0;
        }
    }
    EXPECT_GE(placed, int(video.size()) * 95 / 100);
    EXPECT_EQ(found, 1) << "found once and never lost";
}

} // namespace
} // namespace bv
