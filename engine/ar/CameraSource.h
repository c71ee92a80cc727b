#pragma once
// Where the tracker's pictures come from: a webcam (by index), a video file, a still picture
// (PNG, JPEG or BMP; read again and again it is a steady camera), a folder of pictures (in name
// order, starting over at the end), or frames pushed by code (automation). Pictures are 8-bit
// BGR and upright: a photo or video is turned as its orientation says (EXIF, rotation
// metadata). A webcam is asked for automatic exposure, focus and white balance where it offers
// them. One thread at a time.
//
// Nothing here throws: a source that cannot be opened logs one line and reads nothing.

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace bv {

namespace media {
class VideoStream;
}

class CameraSource {
public:
    enum class Kind : uint8_t { None, Webcam, Video, Still, Folder, Pushed };

    CameraSource();
    ~CameraSource();
    CameraSource(const CameraSource&) = delete;
    CameraSource& operator=(const CameraSource&) = delete;

    // `sourceName`: digits for a webcam index ("0"), else a picture, a folder or a video file.
    // False (logged) when it cannot be opened; the source is then closed.
    bool open(const std::string& sourceName);
    // Makes this a source of pushed frames; it reads nothing until the first push.
    void openPushed();
    void close();

    // The next picture. A still source and a pushed source repeat their picture; a video or a
    // folder starts over at its end. False when there is nothing to read (closed, nothing pushed
    // yet, a webcam that stopped).
    bool read(cv::Mat& bgr);

    // Replaces the picture of a pushed source (BGR, BGRA or gray); opens one if needed.
    void push(const cv::Mat& picture);

    Kind kind() const { return kind_; }
    bool isOpen() const { return kind_ != Kind::None; }
    const std::string& sourceName() const { return sourceName_; }
    long picturesRead() const { return read_; } // since it was opened

    static bool isPictureFile(const std::string& path);

private:
    bool openVideo(const std::string& sourceName, bool webcam);
    void askForBestPictures(const std::string& sourceName);

    Kind kind_ = Kind::None;
    std::string sourceName_;
    std::unique_ptr<media::VideoStream> capture_;
    cv::Mat still_;                   // still and pushed sources
    std::vector<std::string> folder_; // folder sources: picture files in name order
    size_t next_ = 0;
    long read_ = 0;
    bool stoppedLogged_ = false;
};

} // namespace bv
