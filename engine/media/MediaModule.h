#pragma once
// What the brimvale_media module offers the engine, across dlopen. The module is the only code
// that links OpenCV's image-file and video readers (and through them FFmpeg, GStreamer, GDAL,
// ...), so a process that never reads a picture file or a video never maps those libraries.
//
// Both sides are built together and share libopencv_core and libstdc++, so cv::Mat and
// std::string cross as they are. Nothing throws across: the module catches every exception and
// hands its text back. The module exports one C symbol, ModuleEntry, of type ModuleEntryFunction.

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bv::media {

// Raised whenever a class below changes; a module of another version refuses to load.
inline constexpr int ModuleVersion = 3;
inline constexpr const char* ModuleEntry = "brimvale_media_module";

// How a picture file is decoded (cv::imread's modes; every mode honours a JPEG's orientation
// except Unchanged).
enum class ImageMode : uint8_t {
    Color,     // 8-bit BGR
    Unchanged, // as the file holds it (alpha, 16-bit, gray kept)
    Gray,      // 8-bit, one channel
};

// Settings a video source may be asked for (cv::VideoCapture properties). A webcam offers
// what its driver offers; anything else is refused.
enum class VideoSetting : uint8_t {
    AutoExposure,     // V4L2: 3 is the automatic mode most webcams have (1 is manual)
    AutoFocus,        // 1: on
    AutoWhiteBalance, // 1: on
    AutoOrientation,  // 1: frames turned upright as the file's rotation says (FFmpeg)
};

// Which decoders may open a video file.
enum class VideoBackend : uint8_t {
    Any,         // the first of OpenCV's backends, in its own order, that opens it
    FfmpegFirst, // FFmpeg; when it cannot, Any
};

// One video source: a webcam or a file. Failing calls return false (a zero rate, an empty frame);
// when an exception was the reason, `error` receives its text, otherwise it is left empty.
class ModuleVideo {
public:
    virtual ~ModuleVideo() = default;

    virtual bool openCamera(int index, std::string& error) = 0;
    virtual bool openFile(const std::string& path, VideoBackend backend, std::string& error) = 0;
    virtual bool isOpened() = 0;
    virtual bool read(cv::Mat& frame, std::string& error) = 0;
    virtual bool grab(std::string& error) = 0; // skips a frame without decoding it
    virtual double fps() = 0;                  // as the container says; 0 when unknown
    virtual bool rewind(std::string& error) = 0;
    virtual void release() = 0;
    // False when the source refuses the setting or has no such thing.
    virtual bool set(VideoSetting setting, double value, std::string& error) = 0;
    virtual double get(VideoSetting setting) = 0; // 0 when unknown
};

// A file's sound track, decoded whole: interleaved float samples in [-1, 1] at the track's rate,
// one or two channels (more are mixed down to two).
struct SoundTrack {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;
};

// The module's one object, alive for the whole process.
class Module {
public:
    // Empty when the file is missing or cannot be decoded.
    virtual cv::Mat readImage(const std::string& path, ImageMode mode) = 0;
    // A picture file's bytes, read the same way as readImage (orientation honoured).
    virtual cv::Mat decodeImage(const std::vector<uint8_t>& bytes, ImageMode mode) = 0;
    // `picture` in the format of `extension` (".png", ".jpg"); `quality` 0 to 100 for JPEG.
    virtual bool encodeImage(const cv::Mat& picture, const std::string& extension, int quality,
                             std::vector<uint8_t>& bytes) = 0;
    virtual std::unique_ptr<ModuleVideo> createVideo() = 0;
    // The first sound track of a video file, up to maxSeconds. False when the file has none or it
    // cannot be decoded (error then says why).
    virtual bool readSoundTrack(const std::string& path, double maxSeconds, SoundTrack& out,
                                std::string& error) = 0;

protected:
    ~Module() = default;
};

// The module's entry point: its Module, or null when `version` is not the module's own.
using ModuleEntryFunction = Module* (*)(int version);

} // namespace bv::media
