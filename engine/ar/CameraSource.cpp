/*
 * Opens one picture source at a time and hands out its pictures through read(). open() closes what
 * was open, then tries the name as a short number, a folder, a picture file and last a video.
 * kind_ leaves None only once a source has been accepted, and it tells read() whether to draw from
 * capture_, still_ or folder_. A failed read leaves kind_ alone, so the caller may ask again.
 */
#include "engine/ar/CameraSource.h"

#include "engine/ar/PictureFile.h"
#include "engine/core/Log.h"
#include "engine/media/MediaLibrary.h"
#include "engine/media/VideoStream.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace bv {
namespace {

std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Leaves `bgr` untouched when it returns false. The three-channel case clones so that the result
// does not share pixels with the input, as the converted cases do not either.
bool toBgr(const cv::Mat& picture, cv::Mat& bgr) {
    if (picture.empty() || picture.depth() != CV_8U)
        return false;
    switch (picture.channels()) {
    case 1:
        cv::cvtColor(picture, bgr, cv::COLOR_GRAY2BGR);
        return true;
    case 3:
        bgr = picture.clone();
        return true;
    case 4:
        cv::cvtColor(picture, bgr, cv::COLOR_BGRA2BGR);
        return true;
    default:
        return false;
    }
}

} // namespace

// Constructor and destructor are defined here because the header only declares VideoStream, and
// unique_ptr needs the complete type to delete it.
CameraSource::CameraSource() = default;
CameraSource::~CameraSource() {
    close();
}

bool CameraSource::isPictureFile(const std::string& path) {
    const std::string ext = lower(std::filesystem::path(path).extension().string());
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
}

void CameraSource::close() {
    if (capture_) {
        capture_->release();
        capture_.reset();
    }
    kind_ = Kind::None;
    sourceName_.clear();
    still_.release();
    folder_.clear();
    // next_ indexes folder_, so the two are reset together; an old index could lie past the end of
    // the next folder.
    next_ = 0;
    read_ = 0;
    stoppedLogged_ = false;
}

// A webcam is asked for its automatic exposure, focus and white balance: a child's room is dim
// and the page comes close. Whatever the device refuses stays as it was.
void CameraSource::askForBestPictures(const std::string& sourceName) {
    using media::VideoSetting;
    // V4L2 calls its automatic mode 3 (aperture priority); other backends take 0.75
    const bool exposure = capture_->set(VideoSetting::AutoExposure, 3) ||
                          capture_->set(VideoSetting::AutoExposure, 0.75);
    const bool focus = capture_->set(VideoSetting::AutoFocus, 1);
    const bool balance = capture_->set(VideoSetting::AutoWhiteBalance, 1);
    auto said = [](bool yes) { return yes ? "on" : "not offered"; };
    Log::info("Camera " + sourceName + ": automatic exposure " + said(exposure) + ", focus " +
              said(focus) + ", white balance " + said(balance));
}

bool CameraSource::openVideo(const std::string& sourceName, bool webcam) {
    capture_ = std::make_unique<media::VideoStream>();
    if (webcam)
        capture_->open(std::stoi(sourceName));
    else
        capture_->open(sourceName, media::VideoBackend::FfmpegFirst);
    // capture_ is dropped and kind_ stays None on failure. read() relies on this: it uses capture_
    // without a null check for the webcam and video kinds.
    if (!capture_->isOpened()) {
        capture_.reset();
        return false;
    }
    kind_ = webcam ? Kind::Webcam : Kind::Video;
    if (webcam)
        askForBestPictures(sourceName);
    else
        capture_->set(media::VideoSetting::AutoOrientation, 1); // a phone's video held upright
    return true;
}

bool CameraSource::open(const std::string& sourceName) {
    close();
    // Three digits at most keep std::stoi within range, and the empty name is excluded because
    // all_of is true for it. "12" is webcam 12, even if a file has that name; "1234" is taken as a
    // path.
    const bool digits = !sourceName.empty() && sourceName.size() <= 3 &&
                        std::all_of(sourceName.begin(), sourceName.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        if (!openVideo(sourceName, true)) {
            Log::info("Camera " + sourceName + " cannot be opened");
            return false;
        }
        sourceName_ = sourceName;
        return true;
    }
    std::error_code ec;
    const std::filesystem::path path(sourceName);
    if (std::filesystem::is_directory(path, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(path, ec))
            if (entry.is_regular_file(ec) && isPictureFile(entry.path().string()))
                folder_.push_back(entry.path().string());
        // Directory iteration has no guaranteed order. The sort compares plain strings, so
        // "10.png" comes before "2.png".
        std::sort(folder_.begin(), folder_.end());
        if (folder_.empty()) {
            Log::info("Camera source \"" + sourceName +
                      "\" cannot be opened: the folder holds no pictures");
            return false;
        }
        kind_ = Kind::Folder;
        sourceName_ = sourceName;
        return true;
    }
    if (!std::filesystem::is_regular_file(path, ec)) {
        Log::info("Camera source \"" + sourceName + "\" cannot be opened: no such file");
        return false;
    }
    if (isPictureFile(sourceName)) {
        std::string why;
        // Checked before decoding, so a picture over the limits is never loaded; `why` completes
        // the log line.
        if (!cameraPictureWithinLimits(sourceName, why)) {
            Log::info("Camera source \"" + sourceName + "\" cannot be opened: " + why);
            return false;
        }
        still_ = media::readImage(sourceName);
        if (still_.empty()) {
            Log::info("Camera source \"" + sourceName +
                      "\" cannot be opened: not a readable picture");
            return false;
        }
        kind_ = Kind::Still;
        sourceName_ = sourceName;
        return true;
    }
    if (!openVideo(sourceName, false)) {
        Log::info("Camera source \"" + sourceName + "\" cannot be opened: not a readable video");
        return false;
    }
    sourceName_ = sourceName;
    return true;
}

void CameraSource::openPushed() {
    close();
    kind_ = Kind::Pushed;
    sourceName_ = "pushed";
}

void CameraSource::push(const cv::Mat& picture) {
    if (kind_ != Kind::Pushed)
        openPushed();
    // Converted into a local first, so an ignored picture leaves the one pushed before in place.
    cv::Mat bgr;
    if (!toBgr(picture, bgr)) {
        Log::info("Camera source: a pushed picture that is not 8-bit gray, BGR or BGRA is ignored");
        return;
    }
    still_ = bgr;
}

bool CameraSource::read(cv::Mat& bgr) {
    switch (kind_) {
    case Kind::None:
        return false;
    case Kind::Still:
    case Kind::Pushed:
        if (still_.empty())
            return false;
        // The caller gets its own copy and can draw on it without changing the picture that later
        // reads repeat.
        bgr = still_.clone();
        break;
    case Kind::Folder: {
        // a picture that cannot be read is skipped; a whole folder of them reads nothing
        cv::Mat picture;
        // One round of the folder at most, starting at next_. With three files, next_ = 2 and the
        // last one unreadable, it logs that file, wraps to 0, returns the first file and leaves
        // next_ at 1.
        for (size_t tries = 0; tries < folder_.size() && picture.empty(); ++tries) {
            std::string why;
            if (cameraPictureWithinLimits(folder_[next_], why))
                picture = media::readImage(folder_[next_]);
            if (picture.empty())
                Log::info("Camera source: \"" + folder_[next_] + "\" is not a readable picture");
            next_ = (next_ + 1) % folder_.size();
        }
        if (picture.empty())
            return false;
        bgr = picture;
        break;
    }
    case Kind::Webcam:
    case Kind::Video: {
        cv::Mat frame;
        bool ok = capture_->read(frame) && !frame.empty();
        // Only a video that has already delivered a picture and reports no error counts as being
        // at its end. It gets a single rewind and retry per call, so a file that yields nothing
        // cannot loop here.
        if (!ok && kind_ == Kind::Video && read_ > 0 && capture_->error().empty()) {
            capture_->rewind(); // start over
            ok = capture_->error().empty() && capture_->read(frame) && !frame.empty();
        }
        if (!ok || !toBgr(frame, bgr)) {
            // One log line per opened source, however often read() is called after that; close()
            // clears the flag.
            if (!stoppedLogged_)
                Log::info("Camera source \"" + sourceName_ + "\" delivers no pictures");
            stoppedLogged_ = true;
            return false;
        }
        break;
    }
    }
    // Reached only when a picture was delivered. The count goes on across rewinds and folder
    // rounds, and close() sets it back to 0.
    ++read_;
    return true;
}

} // namespace bv
