#pragma once
// A webcam or a video (a CameraSource) read on a thread of its own, so that a device that takes
// its time never holds up a frame: the newest picture waits in one slot and older ones are
// dropped. A video plays at 30 pictures a second and starts over at its end.

#include <opencv2/core.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace bv {

class CameraSource;

class LiveCamera {
public:
    // Takes over an open webcam or video source.
    explicit LiveCamera(std::unique_ptr<CameraSource> source);
    ~LiveCamera();
    LiveCamera(const LiveCamera&) = delete;
    LiveCamera& operator=(const LiveCamera&) = delete;

    // The newest picture (BGR) when one arrived since the last call.
    bool take(cv::Mat& bgr);
    // False once the source stopped delivering.
    bool running() const { return running_; }

private:
    void loop();

    std::unique_ptr<CameraSource> source_;
    bool paced_ = false;
    std::mutex mutex_;
    cv::Mat latest_;
    bool fresh_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{true};
    std::thread thread_;
};

} // namespace bv
