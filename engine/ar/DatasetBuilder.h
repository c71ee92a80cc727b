#pragma once
// Measures page images into page targets: keypoints and descriptors of the page seen straight on
// and of pre-warped views of it tilted away from the camera, so that a page held at a steep angle
// still finds descriptors that look like it.

#include "engine/ar/PageDataset.h"

#include <optional>
#include <string>
#include <vector>

namespace bv {

struct TiltedView {
    float tiltDeg;      // angle between the page normal and the viewing direction
    float directionDeg; // direction of the tilt axis in the page plane
    int pass = 0;       // 1: searched only when the first finds nothing (PageTarget::viewPasses)
    int points = 0;     // keypoints kept of this view; 0: DatasetBuildSettings::pointsPerView
};

// The page straight on and tilted 60 degrees four ways, searched in every frame; for the second
// search, 70 degrees eight ways and 60 degrees the four ways in between, fewer points each.
std::vector<TiltedView> defaultViews();

struct DatasetBuildSettings {
    int workingWidth = 800;   // the page is measured at this width (its aspect is kept)
    int pointsPerView = 2000; // spread over the page and the pyramid levels
    int levels = 12;          // pyramid levels on the page side, scale 1.2 apart
    double softness = 1.0;    // Gaussian sigma in pixels of every level: a camera's focus
    int referenceWidth = 640; // the page picture kept for alignment and checks
    std::vector<TiltedView> views = defaultViews();
};

class DatasetBuilder {
public:
    explicit DatasetBuilder(DatasetBuildSettings settings = {});

    // `picture` is BGR, BGRA or gray; width and height in scene units, 0 for the picture's pixel
    // size. Empty (logged) when the picture is unusable: empty or without enough texture.
    std::optional<PageTarget> measure(const std::string& name, const cv::Mat& picture,
                                      float width = 0, float height = 0) const;

    const DatasetBuildSettings& settings() const { return settings_; }

private:
    DatasetBuildSettings settings_;
};

// A keypoint orientation in degrees as stored: 256 steps a turn.
uint8_t angleByte(float degrees);

} // namespace bv
