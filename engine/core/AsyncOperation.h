#pragma once
// Work that spans frames (a scene load, a fetch). Polled once per frame by the frame loop;
// a routine can co_await it.

#include <functional>
#include <string>

namespace bv {

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    bool isDone() const { return done_; }
    float progress() const { return progress_; }
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    void setProgress(float p) { progress_ = p; }
    void finish() {
        progress_ = 1.0f;
        done_ = true;
    }
    void fail(std::string why) {
        error_ = std::move(why);
        done_ = true;
    }

private:
    bool done_ = false;
    float progress_ = 0.0f;
    std::string error_;
};

} // namespace bv
