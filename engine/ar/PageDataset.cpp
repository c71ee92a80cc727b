/*
 * Loads and saves a set of page targets as a pair of files that must agree. Loading parses the
 * .xml listing and the .dat features into local lists, cross-checks them target by target and only
 * then hands the .dat's targets to the dataset, so the listing serves purely as a check. Saving
 * writes both files from the same target list. Either way the first failure is logged and ends the
 * call with false.
 */
#include "engine/ar/PageDataset.h"

#include "engine/ar/DatasetFile.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace bv {
namespace {

// a dataset is a regular file of bounded size: a folder, a FIFO or a link to a device is refused
bool readFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
              std::string& why) {
    return readFileLimited(path, maxBytes, bytes, why);
}

// written beside, flushed and renamed, so a failed write never leaves half a dataset behind
bool writeFile(const std::string& path, const void* data, size_t size, std::string& why) {
    return writeFileDurably(path, data, size, why);
}

// The tolerance is relative above 1 and absolute below it: a width of 200 may differ by 0.02, a
// width of 0.5 by 0.0001. A NaN on either side compares as different, so such a target is
// rejected.
bool sameSize(float a, float b) {
    return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(a));
}

} // namespace

// The match is case-sensitive and needs something before the extension: "pages.XML" and a bare
// ".xml" come back unchanged, and the callers then append their own extensions to them.
std::string PageDataset::basePath(const std::string& path) {
    const std::string ext = ".xml";
    if (path.size() > ext.size() && path.compare(path.size() - ext.size(), ext.size(), ext) == 0)
        return path.substr(0, path.size() - ext.size());
    return path;
}

// With duplicate names the first one wins; later ones can be reached only by index.
int PageDataset::indexOf(std::string_view name) const {
    for (size_t i = 0; i < targets_.size(); ++i)
        if (targets_[i].name == name)
            return int(i);
    return -1;
}

bool PageDataset::load(const std::string& xmlPath) {
    // Cleared before anything can fail, so a failed reload does not keep the previous targets.
    targets_.clear();
    const std::string base = basePath(xmlPath);
    const std::string xmlFile = base + ".xml";
    const std::string datFile = base + ".dat";

    std::vector<uint8_t> bytes;
    std::string why;
    if (!readFile(xmlFile, MaxXmlBytes, bytes, why)) {
        Log::info("Page dataset \"" + xmlFile + "\" cannot be read: " + why);
        return false;
    }
    std::vector<dataset::XmlTarget> listed;
    std::string error;
    if (!dataset::parseXml(std::string(bytes.begin(), bytes.end()), listed, error)) {
        Log::info("Page dataset \"" + xmlFile + "\" rejected: " + error);
        return false;
    }
    if (!readFile(datFile, MaxDatBytes, bytes, why)) {
        Log::info("Page dataset features \"" + datFile + "\" cannot be read: " + why);
        return false;
    }
    std::vector<PageTarget> loaded;
    if (!dataset::parseDat(bytes, loaded, error)) {
        Log::info("Page dataset features \"" + datFile + "\" rejected: " + error);
        return false;
    }
    // Must come before the loop below, which indexes both lists by the listing's count.
    if (loaded.size() != listed.size()) {
        Log::info("Page dataset features \"" + datFile + "\" rejected: it holds " +
                  std::to_string(loaded.size()) + " targets, \"" + xmlFile + "\" lists " +
                  std::to_string(listed.size()));
        return false;
    }
    for (size_t i = 0; i < listed.size(); ++i) {
        // Targets are paired by position, so the same pages in another order are rejected too.
        if (loaded[i].name != listed[i].name || !sameSize(loaded[i].width, listed[i].width) ||
            !sameSize(loaded[i].height, listed[i].height)) {
            Log::info("Page dataset features \"" + datFile + "\" rejected: target " +
                      std::to_string(i) + " is \"" + loaded[i].name + "\" there but \"" +
                      listed[i].name + "\" in \"" + xmlFile + "\" (or its size differs)");
            return false;
        }
    }
    targets_ = std::move(loaded);
    return true;
}

bool PageDataset::save(const std::string& path) const {
    const std::string base = basePath(path);
    const std::vector<uint8_t> dat = dataset::writeDat(targets_);
    std::string why;
    // The features go first: if they cannot be written, the .xml is left untouched.
    if (!writeFile(base + ".dat", dat.data(), dat.size(), why)) {
        Log::info("Page dataset features \"" + base + ".dat\" cannot be written: " + why);
        return false;
    }
    const std::string xml = dataset::writeXml(targets_);
    if (!writeFile(base + ".xml", xml.data(), xml.size(), why)) {
        Log::info("Page dataset \"" + base + ".xml\" cannot be written: " + why);
        return false;
    }
    return true;
}

} // namespace bv
