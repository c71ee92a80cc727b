#pragma once
// Reading picture files and videos without linking OpenCV's readers: the brimvale_media module
// (see MediaModule.h) is loaded on first use, once, from whichever thread asks first.
//
// The shared library looks for brimvale_media.so beside the running program, then where this
// build put it (so tests and benchmarks in subfolders find it). When no candidate loads, one
// log line says why and every call fails softly: an empty picture, a video that does not open.

#include "engine/media/MediaModule.h"

#include <mutex>
#include <string>
#include <vector>

namespace bv::media {

class MediaLibrary {
public:
    // Tries `candidates` (module file paths) in order on first use.
    explicit MediaLibrary(std::vector<std::string> candidates);
    MediaLibrary(const MediaLibrary&) = delete;
    MediaLibrary& operator=(const MediaLibrary&) = delete;

    // The one the engine uses; never destroyed, as objects of the module may outlive main.
    static MediaLibrary& shared();
    // Beside /proc/self/exe, then the build's own module.
    static std::vector<std::string> defaultCandidates();

    // Null (after one log line, on the first call) when the module cannot be loaded.
    Module* module();
    bool available() { return module() != nullptr; }

    cv::Mat readImage(const std::string& path, ImageMode mode = ImageMode::Color);
    // The file's first sound track (see Module::readSoundTrack); false without the module too.
    bool readSoundTrack(const std::string& path, double maxSeconds, SoundTrack& out,
                        std::string& error);
    cv::Mat decodeImage(const std::vector<uint8_t>& bytes, ImageMode mode = ImageMode::Color);
    bool encodeImage(const cv::Mat& picture, const std::string& extension, int quality,
                     std::vector<uint8_t>& bytes);

private:
    void load();

    std::vector<std::string> candidates_;
    std::once_flag once_;
    Module* module_ = nullptr;
};

// A picture file (PNG, JPEG, BMP, ...) as cv::imread decodes it; empty when it cannot be read.
inline cv::Mat readImage(const std::string& path, ImageMode mode = ImageMode::Color) {
    return MediaLibrary::shared().readImage(path, mode);
}
// The same from a file's bytes in memory.
inline cv::Mat decodeImage(const std::vector<uint8_t>& bytes, ImageMode mode = ImageMode::Color) {
    return MediaLibrary::shared().decodeImage(bytes, mode);
}
// A picture as the bytes of a file of `extension` (".png", ".jpg" at `quality`); false when it
// cannot be encoded.
inline bool encodeImage(const cv::Mat& picture, const std::string& extension, int quality,
                        std::vector<uint8_t>& bytes) {
    return MediaLibrary::shared().encodeImage(picture, extension, quality, bytes);
}

} // namespace bv::media
