// Builds the AR datasets the app ships from the generated coloring pages:
//   brimvale_ar_datasets --out DIR PAGE0.png ... PAGE19.png
// (the pages in dino-index order) writes OUT/QuorvellPlus_20150916.xml/.dat (the 20 pages, targets
// "0".."19") and OUT/Quorvell_Fixed_0904.xml/.dat (pages 0 to 9). A page is named after its dino
// index and is 2000 x 1351 scene units, the size the capture rectifies to. Pages are measured in
// parallel.
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/ar/DatasetBuilder.h"
#include "engine/ar/PageDataset.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::string outDir;
    std::vector<fs::path> pages;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--out" && i + 1 < argc)
            outDir = argv[++i];
        else
            pages.emplace_back(a);
    }
    if (outDir.empty() || pages.size() != 20) {
        std::cerr << "usage: brimvale_ar_datasets --out DIR PAGE0.png ... PAGE19.png\n";
        return 2;
    }
    std::error_code ec;

    std::vector<std::optional<bv::PageTarget>> targets(pages.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        bv::DatasetBuilder builder;
        for (size_t i; (i = next++) < pages.size();) {
            cv::Mat picture = cv::imread(pages[i].string(), cv::IMREAD_COLOR);
            if (picture.empty()) {
                std::cerr << "brimvale_ar_datasets: cannot read " << pages[i] << "\n";
                failed = true;
                continue;
            }
            targets[i] = builder.measure(std::to_string(i), picture, 2000.0f, 1351.0f);
            if (!targets[i])
                failed = true;
        }
    };
    unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < n; ++i)
        pool.emplace_back(work);
    for (auto& t : pool)
        t.join();
    if (failed)
        return 1;

    fs::create_directories(outDir, ec);
    bv::PageDataset all, fixed;
    for (size_t i = 0; i < targets.size(); ++i) {
        all.add(*targets[i]);
        if (i < 10)
            fixed.add(*targets[i]);
    }
    if (!all.save((fs::path(outDir) / "QuorvellPlus_20150916").string()))
        return 1;
    if (!fixed.save((fs::path(outDir) / "Quorvell_Fixed_0904").string()))
        return 1;
    return 0;
}
