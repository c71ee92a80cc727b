#pragma once
// A set of page targets: each page's name, its size in scene units and the features that let the
// recognizer find it. Stored as two files side by side: NAME.xml (the targets, readable) and
// NAME.dat (their features, binary). Both formats are described in engine/ar/DATASET.md.
//
// Loading validates everything: a missing, truncated, foreign or mismatching file, a folder, a
// FIFO, a device or a file past the size limits is rejected with one log line that names the
// file and the fault, and the dataset stays empty.

#include <opencv2/core.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace bv {

struct PageTarget {
    std::string name;
    float width = 0.0f;              // scene units, along the page's top edge
    float height = 0.0f;             // scene units, along the page's left edge
    cv::Size imageSize;              // pixels of the page image that points and corners refer to
    std::vector<cv::Point2f> points; // keypoint positions on the page image
    std::vector<uint8_t> octaves;    // pyramid level each keypoint was found at (scale 1.2 apart)
    std::vector<uint8_t> angles;     // keypoint orientation, 256 steps a turn
    std::vector<uint8_t> views;      // which view of the page each keypoint was measured in
    // per view: how page pixel offsets map to offsets in the view's picture (pyramid level 0);
    // a view is the page seen straight on or pre-warped as if tilted
    std::vector<cv::Matx22f> viewMaps;
    // per view: 0 when every search looks at it, 1 when only a search that found nothing in the
    // first does (the steepest views: they cost time and are rarely needed)
    std::vector<uint8_t> viewPasses;
    cv::Mat descriptors; // CV_8U, one row of FeatureExtractor::DescriptorBytes per point
    cv::Mat reference;   // ink picture of the whole page, a few hundred pixels wide
};

class PageDataset {
public:
    static constexpr int XmlVersion = 1;
    static constexpr int DatVersion = 2;
    // Larger files are refused before they are read (the shipped ones are about 1 KB and 30 MB).
    static constexpr size_t MaxXmlBytes = size_t{4} << 20;
    static constexpr size_t MaxDatBytes = size_t{512} << 20;

    // `xmlPath` names the .xml file (the extension may be left out); the .dat beside it is read
    // too.
    bool load(const std::string& xmlPath);

    // Writes BASE.xml and BASE.dat, where BASE is `path` without a trailing ".xml".
    // False (logged) when a file cannot be written.
    bool save(const std::string& path) const;

    void clear() { targets_.clear(); }
    void add(PageTarget target) { targets_.push_back(std::move(target)); }

    const std::vector<PageTarget>& targets() const { return targets_; }
    size_t size() const { return targets_.size(); }
    bool empty() const { return targets_.empty(); }
    int indexOf(std::string_view name) const; // -1 when absent

    // "pages.xml" -> "pages", "dir/pages" -> "dir/pages"
    static std::string basePath(const std::string& path);

private:
    std::vector<PageTarget> targets_;
};

} // namespace bv
