#pragma once
// Synthetic camera pictures of pages for the tracker's tests and benchmarks: procedural line-art
// pages, colored in at random, seen by a virtual camera at a known pose over a cluttered desk,
// with blur, noise and uneven light. The truth (homography and corners) comes with each picture.

#include "content/art/dinos/Species.h"
#include "engine/ar/PageRecognizer.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace bv::artest {

// A line-art page (lines, circles, shapes, words, a border with a pattern of its own), black on
// white, 8-bit BGR, `width` wide with the printed pages' 2000:1351 aspect.
cv::Mat makeLinePage(int seed, int width = 1000);

// The 20 pages: the generated assets when the build has them, otherwise procedural ones.
std::vector<cv::Mat> loadPages(int count = bv::art::SpeciesCount, bool* real = nullptr);

// Regions of the line art filled with random colors, the way a child colors a page in.
cv::Mat colorIn(const cv::Mat& page, int seed, int fills = 40);
// The same with dark crayons and more of the page filled: brown, navy, deep green, purple, the
// lines inside the darkest fills hardly show.
cv::Mat colorInDark(const cv::Mat& page, int seed);

// A desk with clutter: shapes, stripes, texture and text in many colors. With `distractor` a
// line-art page that belongs to no dataset lies on it too.
cv::Mat makeDesk(cv::Size size, int seed, bool distractor = true);

struct ViewParams {
    double tiltDeg = 0;          // page normal against the camera's viewing direction
    double tiltDirectionDeg = 0; // axis of the tilt in the page plane
    double rollDeg = 0;          // page turned in its own plane
    double pageWidth = 0.6;      // straight-on page width as a share of the frame width
    cv::Point2d shift;           // page center from the frame center, pixels
    double blurSigma = 0;
    double noiseSigma = 0;
    double gain = 1.0;     // light
    double gradient = 0.0; // light falling off across the frame, share per frame width
    double verticalFovDeg = 60;
    double handCover = 0; // share of the page's area in the frame hidden by a hand
    uint64_t handSeed = 0;
};

// What an evening room and a cheap camera add on top of the camera look above.
struct RoomLook {
    double light = 1.0;            // dim: 0.35 to 0.6
    cv::Vec3d cast{1.0, 1.0, 1.0}; // per channel (B, G, R) gain: a lamp's warm or a window's
                                   // cool light
    double vignette = 0;           // light lost at the frame's corners, share
    double motionLength = 0;       // motion blur, pixels along the stroke
    double motionAngleDeg = 0;
    double noiseSigma = 0; // sensor noise on top of the view's own, 8-bit levels
    int jpegQuality = 0;   // 0: no compression
};
RoomLook warmLamp(cv::RNG& rng);
RoomLook coolWindow(cv::RNG& rng);

struct SyntheticFrame {
    cv::Mat bgr;
    cv::Matx33d homography; // page pixels -> frame pixels
    PageCorners corners;
    bool pageInside = true; // all four corners inside the frame
};

// The virtual camera of a view: page plane (x right, y down, z into the page; the page is one
// unit wide, centered) to camera coordinates, and the camera matrix. The principal point moves
// with the shift.
void viewPose(const ViewParams& view, cv::Size frameSize, cv::Matx33d& rotation,
              cv::Vec3d& translation, cv::Matx33d& camera);

// Where the virtual camera puts a page of `pageSize` pixels.
cv::Matx33d viewHomography(cv::Size pageSize, const ViewParams& view,
                           cv::Size frameSize = cv::Size(640, 480));

SyntheticFrame renderView(const cv::Mat& page, const cv::Mat& desk, const ViewParams& view,
                          uint64_t noiseSeed, cv::Size frameSize = cv::Size(640, 480));
// The same picture, then the room's light and the camera's faults in the order a camera meets
// them: light, cast and vignetting on the scene, motion blur while the shutter is open, sensor
// noise, 8-bit rounding, then JPEG.
SyntheticFrame renderRoom(const cv::Mat& page, const cv::Mat& desk, const ViewParams& view,
                          const RoomLook& room, uint64_t noiseSeed,
                          cv::Size frameSize = cv::Size(640, 480));

// A page held up to a camera by a child: 30 frames a second of a hand that shakes (slow sway,
// quicker tremor, one sudden jerk), motion blur from the movement while the shutter is open,
// a lamp that flickers and a webcam's noise. Each frame carries its truth.
std::vector<SyntheticFrame> handHeldVideo(const cv::Mat& page, const cv::Mat& desk, uint64_t seed,
                                          int frames = 90, cv::Size frameSize = cv::Size(640, 480));

// Share of the page's outline (its four corners in a frame) that lies inside the frame.
double shareInside(const PageCorners& corners, cv::Size frameSize);
// Moves the view's page along a random direction until only `inside` (say 0.7) of it stays in
// the frame.
void pushPartlyOut(ViewParams& view, cv::RNG& rng, double inside, cv::Size pageSize,
                   cv::Size frameSize = cv::Size(640, 480));

// Largest corner distance, pixels.
double cornerError(const PageCorners& a, const PageCorners& b);

// Where a page cut out at `cut` puts the corners `truth`: their largest offset in the 2000 x 1351
// rectification the capture makes, pixels of the saved coloring.
double coloringOffset(const PageCorners& cut, const PageCorners& truth);

// What a camera adds to a picture (three float channels, modified in place): an overall gain with
// a ramp across the frame, focus blur and sensor noise.
void applyCameraLook(cv::Mat& picture, double gain, double gradient, double blurSigma,
                     double noiseSigma, uint64_t noiseSeed);

// A view that keeps the whole page inside the frame, for the given tilt and size; the rest
// (directions, roll, position, light) drawn from `rng`.
ViewParams randomView(cv::RNG& rng, double tiltDeg, double pageWidth, double blurSigma,
                      cv::Size frameSize = cv::Size(640, 480));

} // namespace bv::artest
