#pragma once
// The AR tracker as an engine subsystem. Each frame, right after input:
//   1. takes the newest camera picture from its CameraSource (a webcam or a video, read on a
//      thread of their own; a still picture or a folder of pictures), or a still picture pushed
//      by a file dropped on the window, the automation's "camera IMAGE" step or pushPicture();
//      a pushed picture replaces whatever the camera showed;
//   2. takes what the trackers made of the pictures given to them before, and hands them the new
//      one: the PageTracker of each dataset in use (a still picture only until the tracker has
//      settled on it) finds, follows and loses the pages on a thread of its own while the frame
//      goes on. A page followed from picture to picture reaches the scene the frame after its
//      picture (the frame waits for it if need be); a search for a page takes the frames it
//      takes without holding any up, and a page it finds is followed on to the newest picture
//      first. Each result's picture is drawn with it, so the dinosaur and the page agree. A
//      photo (a still picture) is always waited for, so scripted sessions play the same
//      everywhere;
//   3. then, on the main thread and in the order of the pictures:
//      draws the picture behind the 3D view of the camera object "ARCamera", letterboxed into the
//      screen, with a projection that matches the picture's field of view, and places that
//      camera so that the tracked target stays fixed in the world (see ImageTargetBehaviour);
//      the field of view is learnt from the pages seen (FocalEstimate), so the target's corners
//      land on the page's corners in the picture whatever camera took it;
//      reports found, lost, and one tracking update per frame to the targets.
// One page is tracked at a time; a page the tracker follows stays where it is in the world, and
// its pose is taken with the size its ImageTargetBehaviour reports.
//
// Nothing here fails loudly: a camera that cannot be opened, a picture that cannot be read or a
// dataset that does not load gives one log line and the scene goes on without it.

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Subsystem.h"

namespace cv {
class Mat;
}

namespace bv {

class Camera;
class Engine;
class ImageTargetBehaviour;
class Texture2D;
struct Image;

struct ArConfig {
    std::string camera;        // "": none; digits: a webcam; else a picture or video file
    float verticalFovDeg = 60; // of the camera picture: the guess until its pages tell better
    int lostAfterFrames = 2;   // pictures without the page before it is lost
    std::string cameraObject = "ARCamera";
};

class ArSystem : public Subsystem {
public:
    static constexpr int Order = -950; // after input (dropped files), before the UI clicks

    explicit ArSystem(ArConfig config = {});
    ~ArSystem() override;
    ArSystem(const ArSystem&) = delete;
    ArSystem& operator=(const ArSystem&) = delete;

    // The running engine's tracker, or null.
    static ArSystem* current();

    int order() const override { return Order; }
    void beginFrame() override;

    const ArConfig& config() const;

    // --- camera pictures ---
    // A still picture from a PNG or JPEG file; false (and a log line) when it cannot be read.
    bool pushPictureFile(const std::string& path);
    // A still picture (RGB or RGBA, row 0 at the top).
    void pushPicture(const Image& picture);
    bool hasPicture() const;     // a picture has arrived from any source
    bool liveSourceOpen() const; // a webcam or video is delivering
    int pictureWidth() const;
    int pictureHeight() const;
    long long picturesProcessed() const;
    // The picture as drawn behind the scene (null before the first one); the size above is its.
    std::shared_ptr<Texture2D> background() const;
    // Where the picture lies on the screen, pixels from the bottom-left.
    Rect pictureScreenRect() const;

    // --- targets ---
    // Reads the target's dataset (once per file) and finds its page; false (logged) otherwise.
    bool loadTarget(ImageTargetBehaviour& target);
    ImageTargetBehaviour* trackedTarget() const;
    // The target's page as printed (8-bit gray, paper bright, lines dark, a few hundred pixels
    // wide); false when the target is not loaded.
    bool pageDrawing(const ImageTargetBehaviour& target, cv::Mat& drawing) const;
    Camera* arCamera() const;
    // The camera's field of view as the pages seen so far tell it (the configured guess before).
    double estimatedVerticalFovDeg() const;

    // How the trackers' thread keeps up, as of the last result (benchmarks and tests read it).
    struct Timing {
        double trackerMs = 0;  // the trackers' time on that picture
        double waitedMs = 0;   // the main thread's wait for it
        bool searched = false; // the recognizer was asked
        int latencyFrames = 0; // frames from taking the picture to its result
        double latencyMs = 0;
    };
    const Timing& timing() const;
    // Waits until the trackers are done with the picture they have; its result still comes with
    // the next frame.
    void finishTracking();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Installs the tracker on `engine` and makes it the receiver of the automation's camera step.
ArSystem* installArSystem(Engine& engine, const ArConfig& config = {});

} // namespace bv
