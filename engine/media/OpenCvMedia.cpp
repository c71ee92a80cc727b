// The brimvale_media module: picture files and videos through OpenCV's imgcodecs and videoio.
// Loaded by MediaLibrary on first use; see MediaModule.h for the contract.

#include "engine/media/MediaModule.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <algorithm>
#include <exception>
#include <type_traits>

namespace bv::media {

// Defined in the module's FFmpeg source and declared here by hand, so both signatures must be
// changed together.
bool readSoundTrackWithFfmpeg(const std::string& path, double maxSeconds, SoundTrack& out,
                              std::string& error);

namespace {

// Runs `call`; an exception becomes `error` and `fallback`.
template <class F, class R> R guarded(std::string& error, R fallback, F&& call) {
    // The result type is that of `fallback`, and the result of `call` is converted to it. `error`
    // is written only in the handlers, so a call that merely returns false leaves the caller's
    // string untouched.
    try {
        return call();
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown exception";
    }
    return fallback;
}

// Color leaves the switch and shares the final return, which also covers a value outside the enum.
int imreadFlags(ImageMode mode) {
    switch (mode) {
    case ImageMode::Unchanged:
        return cv::IMREAD_UNCHANGED;
    case ImageMode::Gray:
        return cv::IMREAD_GRAYSCALE;
    case ImageMode::Color:
        break;
    }
    return cv::IMREAD_COLOR;
}

// AutoOrientation takes the return after the switch, as Color does in imreadFlags.
int videoProperty(VideoSetting setting) {
    switch (setting) {
    case VideoSetting::AutoExposure:
        return cv::CAP_PROP_AUTO_EXPOSURE;
    case VideoSetting::AutoFocus:
        return cv::CAP_PROP_AUTOFOCUS;
    case VideoSetting::AutoWhiteBalance:
        return cv::CAP_PROP_AUTO_WB;
    case VideoSetting::AutoOrientation:
        break;
    }
    return cv::CAP_PROP_ORIENTATION_AUTO;
}

// Wraps one cv::VideoCapture, with each use of it inside guarded so that no exception crosses into
// the engine. Methods without an error parameter drop the text and return their fallback.
class OpenCvVideo final : public ModuleVideo {
public:
    // release catches its own exceptions, which matters here because one leaving a destructor
    // would end the process.
    ~OpenCvVideo() override { release(); }

    bool openCamera(int index, std::string& error) override {
        return guarded(error, false, [&] { return capture_.open(index); });
    }

    bool openFile(const std::string& path, VideoBackend backend, std::string& error) override {
        return guarded(error, false, [&] {
            // When FFmpeg returns false, the same capture is opened again with OpenCV's own choice
            // of backend. An exception from the first attempt ends the call instead, and the
            // second is not tried.
            if (backend == VideoBackend::FfmpegFirst && capture_.open(path, cv::CAP_FFMPEG))
                return true;
            return capture_.open(path);
        });
    }

    bool isOpened() override {
        std::string ignored;
        return guarded(ignored, false, [&] { return capture_.isOpened(); });
    }

    bool read(cv::Mat& frame, std::string& error) override {
        return guarded(error, false, [&] { return capture_.read(frame); });
    }

    bool grab(std::string& error) override {
        return guarded(error, false, [&] { return capture_.grab(); });
    }

    double fps() override {
        std::string ignored;
        return guarded(ignored, 0.0, [&] { return capture_.get(cv::CAP_PROP_FPS); });
    }

    bool rewind(std::string& error) override {
        // Seeks to frame 0 on the open capture instead of reopening it; a source that refuses the
        // seek gives false.
        return guarded(error, false, [&] { return capture_.set(cv::CAP_PROP_POS_FRAMES, 0); });
    }

    bool set(VideoSetting setting, double value, std::string& error) override {
        return guarded(error, false, [&] { return capture_.set(videoProperty(setting), value); });
    }

    double get(VideoSetting setting) override {
        std::string ignored;
        return guarded(ignored, 0.0, [&] { return capture_.get(videoProperty(setting)); });
    }

    void release() override {
        std::string ignored;
        // VideoCapture::release returns nothing, while guarded needs a value, hence the `true`
        // that nobody reads.
        guarded(ignored, false, [&] {
            capture_.release();
            return true;
        });
    }

private:
    cv::VideoCapture capture_;
};

// Implements the module's interface without any data members, so calls share no state through this
// object; each video has its own OpenCvVideo.
class OpenCvModule final : public Module {
public:
    cv::Mat readImage(const std::string& path, ImageMode mode) override {
        std::string ignored;
        // imread itself returns an empty picture for a missing or unreadable file, so an exception
        // and an ordinary failure look the same to the caller.
        return guarded(ignored, cv::Mat(), [&] { return cv::imread(path, imreadFlags(mode)); });
    }

    cv::Mat decodeImage(const std::vector<uint8_t>& bytes, ImageMode mode) override {
        std::string ignored;
        return guarded(ignored, cv::Mat(), [&] {
            // Empty input is answered here and never reaches imdecode.
            return bytes.empty() ? cv::Mat() : cv::imdecode(bytes, imreadFlags(mode));
        });
    }

    bool encodeImage(const cv::Mat& picture, const std::string& extension, int quality,
                     std::vector<uint8_t>& bytes) override {
        std::string ignored;
        return guarded(ignored, false, [&] {
            std::vector<int> params;
            // The quality is passed for JPEG only, clamped to OpenCV's range: 150 becomes 100 and
            // -5 becomes 0. Other formats get an empty list and so OpenCV's defaults.
            if (extension == ".jpg" || extension == ".jpeg")
                params = {cv::IMWRITE_JPEG_QUALITY, std::clamp(quality, 0, 100)};
            // An empty picture gives false before OpenCV is asked. An extension without an encoder
            // makes imencode throw, which guarded also turns into false.
            return !picture.empty() && cv::imencode(extension, picture, bytes, params);
        });
    }

    bool readSoundTrack(const std::string& path, double maxSeconds, SoundTrack& out,
                        std::string& error) override {
        // The reader reports its own failures through `error` and false. The handlers are for what
        // it throws, such as std::bad_alloc while the sample vector grows.
        try {
            return readSoundTrackWithFfmpeg(path, maxSeconds, out, error);
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "unknown exception";
        }
        return false;
    }

    std::unique_ptr<ModuleVideo> createVideo() override {
        try {
            // Returned through the base pointer, whose virtual destructor lets the caller delete
            // it. Null means that it could not be created, so callers have to test for that.
            return std::make_unique<OpenCvVideo>();
        } catch (...) {
            return nullptr;
        }
    }
};

} // namespace
} // namespace bv::media

// C linkage keeps the symbol's name unmangled, so it must match the ModuleEntry string given to
// dlsym. Default visibility exports it even when the build hides symbols.
extern "C" __attribute__((visibility("default"))) bv::media::Module*
brimvale_media_module(int version) {
    // The loader casts the dlsym result without any check, so the signature is compared with
    // ModuleEntryFunction here, at compile time.
    static_assert(std::is_same_v<decltype(&brimvale_media_module), bv::media::ModuleEntryFunction>);
    // Tested before any object is handed out, because with differing class layouts even the first
    // virtual call could go wrong.
    if (version != bv::media::ModuleVersion)
        return nullptr;
    // Created on the first call with a matching version and returned again by later ones. The
    // module keeps ownership, and Module's protected destructor stops callers from deleting it.
    static bv::media::OpenCvModule module;
    return &module;
}
