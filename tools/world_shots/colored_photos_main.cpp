// Photographs of coloring pages as a child would hold them up to the camera: each page colored
// in (one random bright color per region), lying a little tilted on a wooden desk. The capture
// command turns them into saved colorings, so a data folder can own dinosaurs the real way.
//   brimvale_colored_photos OUTDIR N...        (writes OUTDIR/page_N.png)
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "content/art/dinos/DinoShapes.h"
#include "engine/core/Log.h"
#include "tools/model_shots/ShotKit.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        bv::Log::info("usage: brimvale_colored_photos OUTDIR N...");
        return 2;
    }
    std::string out = argv[1];
    std::filesystem::create_directories(out);
    const cv::Size photo(1280, 960);
    for (int a = 2; a < argc; ++a) {
        int index = std::atoi(argv[a]);
        if (index < 0 || index >= bv::art::SpeciesCount) {
            bv::Log::info("colored photos: no dino " + std::string(argv[a]));
            return 2;
        }
        std::string pagePath =
            std::string(BRIMVALE_ASSET_DIR) + "/Pages/" + bv::art::speciesFileStem(index) + ".png";
        cv::Mat page = cv::imread(pagePath, cv::IMREAD_COLOR);
        if (page.empty()) {
            bv::Log::info("colored photos: cannot read " + pagePath);
            return 1;
        }
        cv::Mat colored = bv::shots::colorIn(page, uint64_t(index) * 7 + 3);
        // a wooden desk: warm stripes with a little grain
        cv::Mat desk(photo, CV_8UC3);
        cv::RNG rng(uint64_t(index) + 99);
        for (int y = 0; y < desk.rows; ++y)
            for (int x = 0; x < desk.cols; ++x) {
                double stripe = 0.5 + 0.5 * std::sin(y * 0.05 + std::sin(x * 0.01) * 2.0);
                int grain = rng.uniform(-8, 8);
                desk.at<cv::Vec3b>(y, x) =
                    cv::Vec3b(cv::saturate_cast<uchar>(60 + 20 * stripe + grain),
                              cv::saturate_cast<uchar>(105 + 30 * stripe + grain),
                              cv::saturate_cast<uchar>(150 + 35 * stripe + grain));
            }
        // the page held slightly turned and tilted, filling most of the picture
        float w = float(colored.cols), h = float(colored.rows);
        std::vector<cv::Point2f> from = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        std::vector<cv::Point2f> to = {{150, 170}, {1130, 140}, {1170, 800}, {110, 830}};
        cv::Mat m = cv::getPerspectiveTransform(from, to);
        cv::warpPerspective(colored, desk, m, photo, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        cv::GaussianBlur(desk, desk, cv::Size(3, 3), 0.6);
        std::string file = out + "/page_" + std::to_string(index) + ".png";
        if (!cv::imwrite(file, desk)) {
            bv::Log::info("colored photos: cannot write " + file);
            return 1;
        }
    }
    return 0;
}
