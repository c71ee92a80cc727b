#pragma once
// What the tracker's tests share: the book of pages, its dataset and a recognizer, built once
// per test program (measuring twenty pages takes a few seconds), and a scratch folder.

#include "engine/ar/DatasetBuilder.h"
#include "engine/ar/PageRecognizer.h"
#include "tests/ar/support/SyntheticScene.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bv::artest {

struct Book {
    std::vector<cv::Mat> pages; // the page images the dataset was built from
    PageDataset dataset;
    std::shared_ptr<const PageRecognizer> recognizer;
};

inline const Book& book() {
    static const Book shared = [] {
        Book b;
        b.pages = loadPages();
        DatasetBuilder builder;
        for (size_t i = 0; i < b.pages.size(); ++i)
            b.dataset.add(*builder.measure(std::to_string(i), b.pages[i], 2000, 1351));
        b.recognizer = std::make_shared<PageRecognizer>(b.dataset);
        return b;
    }();
    return shared;
}

// A fresh folder under the build tree, emptied first.
inline std::filesystem::path scratchFolder(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::path(BRIMVALE_BINARY_DIR) / "test_scratch" / "ar" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace bv::artest
