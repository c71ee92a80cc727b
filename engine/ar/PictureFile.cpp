/*
 * Vets image files before their pixels are decoded. One path loads the file whole, peeks at the
 * size in its header, decodes it and converts it to BGR; the other opens the file and looks only
 * at its beginning. Both hold to the same byte and pixel limits, and give the reason for a refusal
 * in `why`.
 */
#include "engine/ar/PictureFile.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Files.h"
#include "engine/image/Image.h"
#include "engine/image/ImageCodec.h"

namespace bv {
namespace {

constexpr size_t MaxPictureFileBytes = size_t(CameraPictureLimits.maxPixels) * 4;

std::string sizeError(int w, int h) {
    return "the picture is " + std::to_string(w) + "x" + std::to_string(h) +
           ", larger than a camera makes (" + std::to_string(CameraPictureLimits.maxSide) + "x" +
           std::to_string(CameraPictureLimits.maxSide) + ")";
}

// The product is taken in 64 bits, since 50000 x 50000 is 2.5 billion, more than an int holds.
bool withinLimits(int w, int h) {
    return w <= CameraPictureLimits.maxSide && h <= CameraPictureLimits.maxSide &&
           uint64_t(w) * uint64_t(h) <= CameraPictureLimits.maxPixels;
}

} // namespace

bool readCameraPicture(const std::string& path, cv::Mat& bgr, std::string& why) {
    bgr.release();
    std::vector<uint8_t> bytes;
    if (!readFileLimited(path, MaxPictureFileBytes, bytes, why))
        return false;
    int w = 0, h = 0;
    // An unreadable header is no refusal yet: decodeImage gets the same limits and reports its own
    // reason.
    if (peekImageSize(bytes.data(), bytes.size(), w, h) && !withinLimits(w, h)) {
        why = sizeError(w, h);
        return false;
    }
    Image picture;
    if (!decodeImage(bytes.data(), bytes.size(), picture, CameraPictureLimits, why))
        return false;
    // `view` borrows the pixels of `picture`, which must stay alive until cvtColor has written its
    // result to `bgr`.
    const cv::Mat view(picture.height, picture.width, picture.channels == 4 ? CV_8UC4 : CV_8UC3,
                       picture.pixels.data());
    cv::cvtColor(view, bgr, picture.channels == 4 ? cv::COLOR_RGBA2BGR : cv::COLOR_RGB2BGR);
    return true;
}

bool cameraPictureWithinLimits(const std::string& path, std::string& why) {
    // the header is near the start; a JPEG's frame header may follow a large Exif block
    const size_t headerBytes = 512 * 1024;
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the fstat check below
    // then refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        why = "is not a regular file";
        return false;
    }
    if (uint64_t(st.st_size) > MaxPictureFileBytes) {
        ::close(fd);
        why = "is too large (" + std::to_string(st.st_size) + " bytes)";
        return false;
    }
    std::vector<uint8_t> head(std::min<size_t>(headerBytes, size_t(st.st_size)));
    ssize_t got = head.empty() ? 0 : ::read(fd, head.data(), head.size());
    ::close(fd);
    if (got < 0) {
        why = std::strerror(errno);
        return false;
    }
    int w = 0, h = 0;
    if (peekImageSize(head.data(), size_t(got), w, h) && !withinLimits(w, h)) {
        why = sizeError(w, h);
        return false;
    }
    return true;
}

} // namespace bv
