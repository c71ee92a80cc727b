// Headless pictures of a few models through the real renderer, each skinned with its page
// colored in with random bright colors, one region at a time, like a child would.
//   brimvale_model_shots OUTDIR [ASSET_DIR] [N...]
// ASSET_DIR defaults to the build's asset folder; N are dino indices (default 8 5 11 12).
#include "content/art/dinos/DinoShapes.h"
#include "content/art/dinos/ShapeGeometry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/image/Image.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelLoader.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"
#include "tools/model_shots/ShotKit.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int ShotWidth = 960, ShotHeight = 720;

} // namespace

using namespace bv::shots;

namespace {

// The colored page beside the side view, the two three-quarter views below.
cv::Mat contactSheet(const cv::Mat& colored, const std::vector<cv::Mat>& shots) {
    cv::Mat swatch;
    cv::resize(colored, swatch, cv::Size(ShotWidth, ShotWidth * 1351 / 2000), 0, 0, cv::INTER_AREA);
    cv::Mat pad(ShotHeight, ShotWidth, CV_8UC3, cv::Scalar(255, 255, 255));
    swatch.copyTo(pad(cv::Rect(0, (ShotHeight - swatch.rows) / 2, swatch.cols, swatch.rows)));
    cv::Mat top, bottom, sheet;
    cv::hconcat(std::vector<cv::Mat>{pad, shots[0]}, top);
    cv::hconcat(std::vector<cv::Mat>{shots[1], shots[2]}, bottom);
    cv::vconcat(top, bottom, sheet);
    return sheet;
}

// Colors one dinosaur's page, puts it on its model and writes its contact sheet to outDir.
bool shootDino(bv::Engine& engine, const Studio& studio, const std::string& assetDir,
               const std::string& outDir, int index) {
    std::string stem = bv::art::speciesFileStem(index);
    cv::Mat page = cv::imread(assetDir + "/Pages/" + stem + ".png", cv::IMREAD_COLOR);
    if (page.empty()) {
        bv::Log::info("model shots: cannot read the page of " + stem);
        return false;
    }
    bv::GameObject* model = bv::ModelLoader::instantiate("Dinos/" + stem);
    if (!model)
        return false;
    cv::Mat colored = colorIn(page, uint64_t(index) + 1);
    bv::ModelLoader::defaultMaterial("Dinos/" + stem)->mainTexture = textureOf(colored);

    bv::Bounds b = boundsOf(model);
    bv::Vec3 center = b.center;
    float radius = std::sqrt(b.extents.x * b.extents.x + b.extents.y * b.extents.y +
                             b.extents.z * b.extents.z);
    float distance =
        radius / std::tan(studio.camera->fieldOfView * 0.5f * 3.14159265f / 180.0f) * 1.05f;
    // side (right flank, head to the right), three-quarter front, three-quarter back from above
    const bv::Vec3 views[] = {{1, 0.15f, 0}, {0.75f, 0.4f, 0.75f}, {-0.7f, 0.55f, -0.6f}};
    bool ok = true;
    std::vector<cv::Mat> shots;
    for (bv::Vec3 v : views) {
        float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        studio.cameraObject->transform().setPosition(center + v * (distance / len));
        studio.cameraObject->transform().lookAt(center);
        cv::Mat shot = grab(engine, *studio.render);
        if (shot.empty()) {
            ok = false;
            break;
        }
        shots.push_back(shot);
    }
    if (shots.size() == 3) {
        std::string path = (std::filesystem::path(outDir) / (stem + ".png")).string();
        if (!cv::imwrite(path, contactSheet(colored, shots))) {
            bv::Log::info("model shots: cannot write " + path);
            ok = false;
        }
    }
    bv::GameObject::destroy(model);
    engine.step();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        bv::Log::info("usage: brimvale_model_shots OUTDIR [ASSET_DIR] [N...]");
        return 2;
    }
    std::string outDir = argv[1];
    std::string assetDir = argc >= 3 ? argv[2] : BRIMVALE_ASSET_DIR;
    std::vector<int> indices;
    for (int a = 3; a < argc; ++a)
        indices.push_back(std::atoi(argv[a]));
    if (indices.empty())
        indices = {8, 5, 11, 12};
    for (int i : indices) {
        if (i < 0 || i >= bv::art::SpeciesCount) {
            bv::Log::info("model shots: no dino " + std::to_string(i));
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    bv::Paths::setAssetDir(assetDir);

    bv::Engine engine;
    const Studio studio = openStudio(engine, ShotWidth, ShotHeight, {45, 35, 0});
    if (!studio.render)
        return 1;
    studio.camera->backgroundColor = {0.80f, 0.88f, 0.95f, 1};

    bool ok = true;
    for (int index : indices)
        ok = shootDino(engine, studio, assetDir, outDir, index) && ok;
    return ok ? 0 : 1;
}
