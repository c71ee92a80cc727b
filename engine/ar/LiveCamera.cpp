/*
 * A reader thread copies each picture into a single slot under the mutex, and take() empties that
 * slot without waiting for a new picture.
 */
#include "engine/ar/LiveCamera.h"

#include <chrono>

#include "engine/ar/CameraSource.h"

namespace bv {

LiveCamera::LiveCamera(std::unique_ptr<CameraSource> source) : source_(std::move(source)) {
    paced_ = source_->kind() == CameraSource::Kind::Video;
    // Started last, because loop() reads paced_ without a lock.
    thread_ = std::thread([this] { loop(); });
}

LiveCamera::~LiveCamera() {
    // The thread uses the members, so it must be joined before they are destroyed.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void LiveCamera::loop() {
    using clock = std::chrono::steady_clock;
    constexpr auto VideoFrame = std::chrono::microseconds(1000000 / 30);
    auto next = clock::now();
    int failures = 0;
    cv::Mat picture;
    while (!stop_) {
        if (!source_->read(picture)) {
            // the source logs once; a webcam that stays silent for a second has stopped
            if (++failures > 50) {
                running_ = false;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        failures = 0;
        {
            std::lock_guard lock(mutex_);
            picture.copyTo(latest_);
            fresh_ = true;
        }
        if (paced_) {
            // Advancing a fixed schedule absorbs reading time instead of adding it to each frame's
            // 33 ms.
            next += VideoFrame;
            std::this_thread::sleep_until(next);
        }
    }
}

bool LiveCamera::take(cv::Mat& bgr) {
    std::lock_guard lock(mutex_);
    if (!fresh_)
        return false;
    fresh_ = false;
    latest_.copyTo(bgr);
    return true;
}

} // namespace bv
