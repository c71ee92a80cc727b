// Pictures of models without a GPU.
//   brimvale_model_preview MODEL.glb SKIN.png OUT.png
//     side, three-quarter front and three-quarter back views next to each other
//   brimvale_model_preview --sheet MODEL_DIR PAGE_DIR OUT.png N...
//     one row per dino index N: its page, then the side and three-quarter views of its model
#include "content/art/dinos/DinoShapes.h"
#include "engine/model/GlbFile.h"
#include "tools/models/ModelPreview.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <string>

namespace {

// Appends three square pictures to out, in side, front, back order; when the model cannot be
// loaded it prints the reason and leaves out as it was.
bool views(const std::string& modelPath, const cv::Mat& skin, int size, std::vector<cv::Mat>& out) {
    bv::ModelData model;
    std::string error;
    if (!bv::loadGlb(modelPath, model, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    // Directions run from the camera to the model, so the negative x here puts the camera on the
    // +x side.
    out.push_back(bv::models::ModelPreview::render(model, skin, {-1, 0, 0}, size));
    out.push_back(bv::models::ModelPreview::render(model, skin, {-0.7f, -0.35f, -0.7f}, size));
    out.push_back(bv::models::ModelPreview::render(model, skin, {0.6f, -0.45f, 0.6f}, size));
    return true;
}

} // namespace

// Exits with 0 once the picture is written, 1 when an input or the output fails, and 2 on wrong
// arguments.
int main(int argc, char** argv) {
    // argc counts the program name, so 6 means at least one index and therefore a row for vconcat.
    if (argc >= 6 && std::string(argv[1]) == "--sheet") {
        std::vector<cv::Mat> rows;
        for (int a = 5; a < argc; ++a) {
            int index = std::atoi(argv[a]);
            std::string stem = bv::art::speciesFileStem(index);
            cv::Mat skin = cv::imread(std::string(argv[3]) + "/" + stem + ".png", cv::IMREAD_COLOR);
            if (skin.empty())
                return 1;
            std::vector<cv::Mat> row;
            cv::Mat small;
            // The joins need matching sizes: the page gets the 400 pixel height of the views, and
            // each row is 592 + 3 * 400 = 1792 wide.
            cv::resize(skin, small, cv::Size(592, 400), 0, 0, cv::INTER_AREA);
            row.push_back(small);
            if (!views(std::string(argv[2]) + "/" + stem + ".glb", skin, 400, row))
                return 1;
            cv::Mat joined;
            cv::hconcat(row, joined);
            rows.push_back(joined);
        }
        cv::Mat sheet;
        cv::vconcat(rows, sheet);
        return cv::imwrite(argv[4], sheet) ? 0 : 1;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: brimvale_model_preview MODEL.glb SKIN.png OUT.png\n");
        return 2;
    }
    cv::Mat skin = cv::imread(argv[2], cv::IMREAD_COLOR);
    if (skin.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    // Three views of 700 pixels make a picture 2100 wide.
    std::vector<cv::Mat> row;
    if (!views(argv[1], skin, 700, row))
        return 1;
    cv::Mat joined;
    cv::hconcat(row, joined);
    return cv::imwrite(argv[3], joined) ? 0 : 1;
}
