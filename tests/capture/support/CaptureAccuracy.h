#pragma once
// How far a capture in the AR scene is from the truth, for a picture whose truth is known: where
// the page's true corners land in the saved coloring (pixels of the 2000 x 1351 picture), and
// where the AR camera projects the page target's corners against the picture's page corners
// (pixels of the camera picture: where the dinosaur's feet stand against the page).

#include <opencv2/core.hpp>

#include <array>
#include <string>

#include "tests/capture/support/CapturePictures.h"

namespace brimvale {
class CaptureRunner;
}

namespace bvtest {

struct CaptureAccuracy {
    bool found = false; // the page was recognised and tracked
    bool saved = false; // and its coloring captured and saved
    int dino = -1;
    std::string file;          // the saved coloring
    double coloringOffset = 0; // largest of the four corners, saved-picture pixels
    double feetOffset = 0;     // largest of the four corners, camera-picture pixels
    // the two parts of the feet's offset: the tracker's corners against the true ones, and the
    // AR camera's projection against the tracker's corners (camera-picture pixels)
    double trackerOffset = 0, projectionOffset = 0;
    // the saved file itself against the true rectification: the largest shift of four patches
    // near the corners, found by phase correlation (-1 when not measured)
    double fileOffset = -1;
    // and against the picture cut out at the capture's own corners: what the file should be
    // (-1 when not measured)
    double fileAgainstCut = -1;
    double estimatedVerticalFovDeg = 0; // what the AR camera took the picture's field of view for
    // per corner (top-left, top-right, bottom-left, bottom-right), for looking into single frames:
    // the saved coloring's offset; the same from the tracker's corners alone; the tracker's and
    // the projection's offsets (camera px); coloring px per camera px at that corner
    std::array<double, 4> coloringAt{}, trackerColoringAt{}, trackerAt{}, projectionAt{}, scaleAt{};
    std::array<cv::Point2f, 4> trackerError{}; // tracker's corner minus the true one, camera px
};

// A still picture shown to the scene's camera, the page waited for, captured (through the capture
// control) and the saved file read back. `measureFile` registers the file with the truth too.
CaptureAccuracy measureCapture(brimvale::CaptureRunner& runner, const CameraPicture& picture,
                               bool measureFile = false);

// The largest shift between `a` and `b` (same size, RGBA) over four 256-pixel patches set in from
// the corners of the page's 2000 x 1351 area, by phase correlation.
double patchOffset(const cv::Mat& a, const cv::Mat& b);

// A view at exactly `tiltDeg` whose page lies inside the picture, everything else drawn from `rng`.
CameraView viewAtTilt(cv::RNG& rng, double tiltDeg, double verticalFovDeg,
                      cv::Size pictureSize = {640, 480});

// The vertical field of view of a picture whose horizontal one is `horizontalDeg`.
double verticalFov(double horizontalDeg, cv::Size pictureSize);

} // namespace bvtest
