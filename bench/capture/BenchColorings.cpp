/*
 * Makes repeatable input for the coloring benchmarks: each picture is a line-art page colored in,
 * photographed over a synthetic desk, rectified as a capture would be and saved as a PNG, and a
 * separate helper gives an engine a headless renderer.
 */
#include "bench/capture/BenchColorings.h"

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <filesystem>

#include "content/art/dinos/Species.h"
#include "engine/core/Engine.h"
#include "engine/image/ImageCodec.h"
#include "engine/render/RenderSystem.h"
#include "tests/ar/support/SyntheticScene.h"
#include "tests/capture/support/CapturePictures.h"

namespace bvbench {

bool addHeadlessRenderer(bv::Engine& engine, int width, int height) {
    bv::RenderConfig rc;
    rc.headless = true;
    rc.width = width;
    rc.height = height;
    auto render = bv::RenderSystem::create(rc);
    if (!render)
        return false;
    engine.addSubsystem(std::move(render));
    return true;
}

bool writeColorings(const std::string& dir, int count) {
    std::filesystem::create_directories(dir);
    std::vector<cv::Mat> pages = bv::artest::loadPages();
    // The fixed seed gives the same series of views on every run, so timings stay comparable.
    cv::RNG rng(2015);
    for (int i = 0; i < count; ++i) {
        // what a capture saves: a 640 x 480 camera picture, shown 960 x 720 on a 1280 x 720
        // screen, cut out and stretched to 2000 x 1351
        cv::Mat page, desk;
        // The page index wraps after the last species, so count may exceed the number of pages.
        cv::cvtColor(bv::artest::colorIn(pages[size_t(i % bv::art::SpeciesCount)], i, 40), page,
                     cv::COLOR_BGR2RGB);
        cv::cvtColor(bv::artest::makeDesk({640, 480}, i), desk, cv::COLOR_BGR2RGB);
        bvtest::CameraPicture pic =
            bvtest::photograph(page, desk, bvtest::randomView(rng, 30), uint64_t(i) + 1);
        // The 960 wide picture is centered on the 1280 wide screen: (1280 - 960) / 2 = 160.
        cv::Mat rgba = bvtest::trueRectification(pic, {160, 0, 960, 720}, {1280, 720});
        bv::Image img(rgba.cols, rgba.rows, 4);
        // A cv::Mat may pad its rows, so each row is copied from its own start.
        for (int y = 0; y < rgba.rows; ++y)
            std::memcpy(img.row(y), rgba.ptr(y), img.rowBytes());
        if (!bv::savePngFile(dir + "/dino_" + std::to_string(i) + ".png", img))
            return false;
    }
    return true;
}

} // namespace bvbench
