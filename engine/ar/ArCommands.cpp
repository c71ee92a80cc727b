/*
 * Runs the two command-line tools, each going from argument checks through picture reading to
 * output and an exit code. The dataset command measures the page images into a PageDataset and
 * saves it only when all of them worked. The recognize command loads such a dataset into a
 * PageRecognizer and prints one answer per picture, carrying on past pictures it cannot use.
 * Answers go to stdout and complaints to the log, so the JSON lines stay free of messages.
 */
#include "engine/ar/ArCommands.h"

#include "engine/ar/DatasetBuilder.h"
#include "engine/ar/FeatureExtractor.h"
#include "engine/ar/PageRecognizer.h"
#include "engine/ar/PictureFile.h"
#include "engine/core/ExitCodes.h"
#include "engine/core/Log.h"
#include "engine/media/MediaLibrary.h"

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgproc.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <set>
#include <sstream>

namespace bv {
namespace {

// Both names hold the same exit code; they only tell apart, at each return, a wrong command line
// from a bad input.
constexpr int UsageError = exitcode::BadInput;
constexpr int InputError = exitcode::BadInput;
// pictures larger than this are recognised on a reduced copy: the recognizer is tuned for
// camera frames
constexpr int MaxRecognizeSide = 960;
// a picture narrower than this (once reduced) cannot show a page
constexpr int MinRecognizeSide = 16;

const char* DatasetUsage = "usage: brimvale dataset build --out PATH --target NAME=IMAGE[@WxH] ...";
const char* RecognizeUsage = "usage: brimvale recognize --dataset PATH.xml IMAGE ...";

std::vector<std::string> withoutName(const std::vector<std::string>& args, const char* name) {
    if (!args.empty() && args.front() == name)
        return {args.begin() + 1, args.end()};
    return args;
}

// The whole text must be one finite number above zero: "1.5cm" stops before the end and is
// refused, as are "0", "-2" and "inf". from_chars ignores the locale, so the decimal sign is
// always a point.
bool parseFloat(const std::string& text, float& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && std::isfinite(value) && value > 0;
}

struct TargetSpec {
    std::string name, image;
    float width = 0, height = 0;
};

// NAME=IMAGE[@WxH]; a trailing "@<number>x<number>" is the size, any other '@' is the file's
bool parseTarget(const std::string& text, TargetSpec& wanted) {
    // The first '=' splits, so the image path may hold more of them, but the name cannot.
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
        return false;
    wanted.name = text.substr(0, eq);
    wanted.image = text.substr(eq + 1);
    const size_t at = wanted.image.rfind('@');
    if (at != std::string::npos) {
        const std::string size = wanted.image.substr(at + 1);
        const size_t x = size.find_first_of("xX");
        float w = 0, h = 0;
        if (x != std::string::npos && parseFloat(size.substr(0, x), w) &&
            parseFloat(size.substr(x + 1), h)) {
            wanted.width = w;
            wanted.height = h;
            wanted.image = wanted.image.substr(0, at);
        }
    }
    // The path can become empty once the size is cut off, as in "page=@1x2".
    return !wanted.image.empty();
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that bytes from 0x80 up are not negative and taken for control characters
    // below; UTF-8 text passes through unchanged.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof(buffer), "\\u%04x", c);
                out += buffer;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.2f", v);
    return buffer;
}

} // namespace

void quietVisionLibrary() {
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
}

int runDatasetCommand(const std::vector<std::string>& given) {
    const std::vector<std::string> args = withoutName(given, "dataset");
    if (args.empty() || args.front() != "build") {
        Log::info(DatasetUsage);
        return UsageError;
    }
    std::string out;
    std::vector<TargetSpec> wantedTargets;
    for (size_t i = 1; i < args.size(); ++i) {
        // An option given as the last word has no value and falls through to the unexpected
        // branch. A repeated --out replaces the earlier one.
        if (args[i] == "--out" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--target" && i + 1 < args.size()) {
            TargetSpec wanted;
            if (!parseTarget(args[++i], wanted)) {
                Log::info("dataset build: \"" + args[i] + "\" is not NAME=IMAGE[@WxH]");
                return UsageError;
            }
            wantedTargets.push_back(wanted);
        } else {
            Log::info("dataset build: unexpected \"" + args[i] + "\"");
            Log::info(DatasetUsage);
            return UsageError;
        }
    }
    if (out.empty() || wantedTargets.empty()) {
        Log::info(DatasetUsage);
        return UsageError;
    }
    // Recognition answers with the target's name alone, so names must be unique. This is checked
    // before the slower work of reading pictures.
    std::set<std::string> names;
    for (const TargetSpec& wanted : wantedTargets)
        if (!names.insert(wanted.name).second) {
            Log::info("dataset build: the target name \"" + wanted.name + "\" is given twice");
            return UsageError;
        }
    DatasetBuilder builder;
    PageDataset dataset;
    size_t features = 0;
    for (const TargetSpec& wanted : wantedTargets) {
        std::string why;
        // The limits are checked before the file is decoded; a refused file becomes an empty
        // picture and shares the failure path of an unreadable one.
        const cv::Mat picture = cameraPictureWithinLimits(wanted.image, why)
                                    ? media::readImage(wanted.image)
                                    : cv::Mat();
        if (picture.empty()) {
            Log::info("dataset build: page image \"" + wanted.image + "\" cannot be read");
            return InputError;
        }
        std::optional<PageTarget> target =
            builder.measure(wanted.name, picture, wanted.width, wanted.height);
        if (!target) {
            Log::info("dataset build: page image \"" + wanted.image + "\" gives no usable target");
            return InputError;
        }
        // Counted before the move below, which may leave the target's points empty.
        features += target->points.size();
        dataset.add(std::move(*target));
    }
    // Reached only when each target was measured, so a bad image returns earlier and this run
    // writes no dataset.
    if (!dataset.save(out))
        return exitcode::NotDone;
    const std::string base = PageDataset::basePath(out);
    std::cout << "wrote " << base << ".xml and " << base << ".dat: " << dataset.size()
              << " targets, " << features << " features" << std::endl;
    return 0;
}

namespace {

// The pages found in a picture, the largest side brought down to MaxRecognizeSide first; `scale`
// is how much it was brought down. May throw what OpenCV throws.
std::vector<PageDetection> recognizePicture(const PageRecognizer& recognizer,
                                            const cv::Mat& picture, double& scale) {
    // Never above 1, so small pictures are not enlarged. A 4000 x 3000 picture gets 960 / 4000 =
    // 0.24 and is worked on at 960 x 720.
    scale = std::min(1.0, double(MaxRecognizeSide) / std::max(picture.cols, picture.rows));
    // a sliver (1 x 1921, 16384 x 8) holds no page, and would reduce to nothing
    if (std::min(picture.cols, picture.rows) * scale < MinRecognizeSide)
        return {};
    // Shares the pixels of picture; when a reduction is needed, resize gives working its own
    // buffer and the original stays untouched.
    cv::Mat working = picture;
    if (scale < 1.0)
        cv::resize(picture, working,
                   cv::Size(int(std::lround(picture.cols * scale)),
                            int(std::lround(picture.rows * scale))),
                   0, 0, cv::INTER_AREA);
    cv::Mat ink;
    FeatureExtractor::inkImage(working, ink);
    return recognizer.detect(ink, 1);
}

// The picture's answer as one JSON line, the corners in the pixels of the picture as given.
std::string answerLine(const std::string& path, const std::vector<PageDetection>& found,
                       const PageRecognizer& recognizer, double scale) {
    std::ostringstream line;
    line << "{\"image\": " << jsonString(path) << ", ";
    if (found.empty()) {
        line << "\"target\": null, \"corners\": null}";
        return line.str();
    }
    // Only the first detection is reported; its target is an index into the recognizer's own
    // dataset.
    const PageDetection& d = found.front();
    line << "\"target\": " << jsonString(recognizer.dataset().targets()[size_t(d.target)].name)
         << ", \"corners\": [";
    for (size_t c = 0; c < d.corners.size(); ++c) {
        // Pixel centres lie half a pixel in, so the half is added before undoing the scale and
        // taken off after. At scale 0.24 a corner at 100 becomes 100.5 / 0.24 - 0.5 = 418.25; at
        // scale 1 it is unchanged.
        const double x = (d.corners[c].x + 0.5) / scale - 0.5,
                     y = (d.corners[c].y + 0.5) / scale - 0.5;
        line << (c ? ", " : "") << "[" << number(x) << ", " << number(y) << "]";
    }
    line << "]}";
    return line.str();
}

} // namespace

int runRecognizeCommand(const std::vector<std::string>& given) {
    const std::vector<std::string> args = withoutName(given, "recognize");
    std::string datasetPath;
    std::vector<std::string> images;
    // Options and images may come in any order. A word starting with "--" is never taken for an
    // image, so a mistyped option is reported rather than opened as a file.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--dataset" && i + 1 < args.size())
            datasetPath = args[++i];
        else if (args[i].rfind("--", 0) == 0) {
            Log::info("recognize: unexpected \"" + args[i] + "\"");
            Log::info(RecognizeUsage);
            return UsageError;
        } else
            images.push_back(args[i]);
    }
    if (datasetPath.empty() || images.empty()) {
        Log::info(RecognizeUsage);
        return UsageError;
    }
    PageDataset dataset;
    if (!dataset.load(datasetPath))
        return InputError; // the dataset logged why
    if (dataset.empty()) {
        Log::info("recognize: the dataset \"" + datasetPath + "\" holds no targets");
        return InputError;
    }
    // The dataset is moved in here, so from now on the target names are read through
    // recognizer.dataset().
    const PageRecognizer recognizer(std::move(dataset));
    // Remembered over the whole loop, so that one bad picture does not keep the others from being
    // answered.
    bool unreadable = false, missed = false;
    for (const std::string& path : images) {
        cv::Mat picture;
        std::string why;
        if (!readCameraPicture(path, picture, why)) {
            Log::info("recognize: image \"" + path + "\" cannot be read: " + why);
            unreadable = true;
            continue;
        }
        double scale = 1;
        std::vector<PageDetection> found;
        // OpenCV reports failures by throwing; caught per picture, they cost that picture its
        // output line and not the rest of the run.
        try {
            found = recognizePicture(recognizer, picture, scale);
        } catch (const std::exception& e) {
            Log::info("recognize: image \"" + path + "\" could not be processed: " + e.what());
            unreadable = true;
            continue;
        }
        missed = missed || found.empty();
        // endl flushes, so a program reading the output gets each answer as soon as it is ready.
        std::cout << answerLine(path, found, recognizer, scale) << std::endl;
    }
    // An unreadable picture outweighs a missed page: with one of each, the exit code is
    // InputError.
    if (unreadable)
        return InputError;
    return missed ? exitcode::NothingFound : exitcode::Success;
}

} // namespace bv
