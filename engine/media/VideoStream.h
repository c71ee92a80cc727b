#pragma once
// A webcam or a video file, read frame by frame through the media module (cv::VideoCapture
// inside it). One thread at a time.
//
// Nothing throws. A call that fails returns false (a zero rate); when the decoder threw, error()
// holds the exception's text until the next call. Without the media module nothing opens.

#include "engine/media/MediaModule.h"

#include <memory>
#include <string>

namespace bv::media {

class MediaLibrary;

class VideoStream {
public:
    VideoStream(); // through MediaLibrary::shared()
    explicit VideoStream(MediaLibrary& library);
    ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    // Each closes what was open first.
    bool open(int cameraIndex);
    bool open(const std::string& path, VideoBackend backend = VideoBackend::FfmpegFirst);
    bool isOpened() const;

    bool read(cv::Mat& frame);
    bool grab(); // skips a frame without decoding it
    double fps() const;
    bool rewind(); // back to the first frame
    void release();
    // False when the source refuses it (most do for most settings; nothing else changes).
    bool set(VideoSetting setting, double value);
    double get(VideoSetting setting) const; // 0 when unknown

    const std::string& error() const { return error_; }

private:
    ModuleVideo* prepare(); // a fresh module video to open, or null without the module

    MediaLibrary& library_;
    std::unique_ptr<ModuleVideo> video_;
    std::string error_;
};

} // namespace bv::media
