#pragma once
// The AR scene run headless with a picture as the camera: the engine with the renderer, input,
// physics, interface and tracker, the scene "02_AR" opened, frames stepped until a page is
// tracked, the capture control pressed and the capture waited for. The capture command runs
// one; tests and benchmarks drive one the same way.

#include <memory>
#include <string>

namespace bv {
class Engine;
class ImageTargetBehaviour;
struct Image;
} // namespace bv

namespace brimvale {

class Brimvale;

struct CaptureRunnerConfig {
    int width = 1280, height = 720; // screen pixels
    float cameraFovDeg = 60;        // vertical field of view of the pictures
    std::string camera;             // a live source as --camera takes it; empty: pictures only
    std::string scene = "02_AR";
};

class CaptureRunner {
public:
    explicit CaptureRunner(CaptureRunnerConfig config = {});
    ~CaptureRunner();
    CaptureRunner(const CaptureRunner&) = delete;
    CaptureRunner& operator=(const CaptureRunner&) = delete;

    // False (after a log line) when no headless renderer could be made or the scene did not open.
    bool ok() const { return ok_; }
    bv::Engine& engine() { return *engine_; }

    void step(int frames = 1);
    bool pushPicture(const std::string& path);
    void pushPicture(const bv::Image& picture);
    // Steps until a page target is tracked (and has told its handlers); null after maxFrames.
    bv::ImageTargetBehaviour* waitForPage(int maxFrames = 120);
    Brimvale* brimvale() const;
    // Presses the capture control and steps until the capture has finished (the dinosaur is
    // shown again); false when it did not finish within maxFrames.
    bool capture(int maxFrames = 120);

private:
    CaptureRunnerConfig config_;
    std::unique_ptr<bv::Engine> engine_;
    bool ok_ = false;
};

// Registers every engine and app type the AR scene uses (idempotent).
void registerCaptureSceneTypes();

} // namespace brimvale
