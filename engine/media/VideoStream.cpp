/*
 * Forwards each call to a module-made object held in video_, which is null until an open() gets
 * one from the library's module. Without that object the calls answer false or zero. error_ is
 * cleared before each call that may fill it.
 */
#include "engine/media/VideoStream.h"

#include "engine/media/MediaLibrary.h"

namespace bv::media {

VideoStream::VideoStream() : VideoStream(MediaLibrary::shared()) {}

VideoStream::VideoStream(MediaLibrary& library) : library_(library) {}

VideoStream::~VideoStream() {
    release();
}

// The old source is closed before the new one is tried, so a failed open does not bring it back.
// video_ keeps ownership of the returned pointer.
ModuleVideo* VideoStream::prepare() {
    release();
    error_.clear();
    if (Module* module = library_.module())
        video_ = module->createVideo();
    return video_.get();
}

bool VideoStream::open(int cameraIndex) {
    ModuleVideo* video = prepare();
    return video && video->openCamera(cameraIndex, error_);
}

bool VideoStream::open(const std::string& path, VideoBackend backend) {
    ModuleVideo* video = prepare();
    return video && video->openFile(path, backend, error_);
}

bool VideoStream::isOpened() const {
    return video_ && video_->isOpened();
}

bool VideoStream::read(cv::Mat& frame) {
    error_.clear();
    return video_ && video_->read(frame, error_);
}

bool VideoStream::grab() {
    error_.clear();
    return video_ && video_->grab(error_);
}

double VideoStream::fps() const {
    return video_ ? video_->fps() : 0.0;
}

bool VideoStream::rewind() {
    error_.clear();
    return video_ && video_->rewind(error_);
}

bool VideoStream::set(VideoSetting setting, double value) {
    error_.clear();
    return video_ && video_->set(setting, value, error_);
}

double VideoStream::get(VideoSetting setting) const {
    return video_ ? video_->get(setting) : 0.0;
}

void VideoStream::release() {
    // Repeated calls, including the destructor's, find video_ null and do nothing.
    if (video_) {
        video_->release();
        video_.reset();
    }
}

} // namespace bv::media
