#pragma once
// Camera pictures read from files (a photo given to recognize, capture or --camera). Only a
// regular file is read, and a picture larger than a camera makes (CameraPictureLimits) is
// refused from its header, before any pixel memory is taken.

#include <opencv2/core.hpp>

#include <string>

namespace bv {

// PNG or JPEG through the program's own decoder, as 8-bit BGR. False with `why` set.
bool readCameraPicture(const std::string& path, cv::Mat& bgr, std::string& why);

// For pictures another reader decodes: true when the file is a regular file whose header (when
// it has one we know) announces a picture within CameraPictureLimits.
bool cameraPictureWithinLimits(const std::string& path, std::string& why);

} // namespace bv
