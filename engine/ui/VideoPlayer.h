#pragma once
// Full-screen playback of a video file from the streaming assets (Paths::streamingAssetsDir()),
// drawn over everything on a black background, the picture fitted to the screen. Frames are
// decoded on the frame thread at the video's own rate in unscaled game time; when the game falls
// behind, frames are skipped rather than slowing the video down. Only an active player plays.
//
// While it plays, any new touch (or mouse press) ends it when cancelOnTouch is set, and no
// touch reaches the interface or counts for the world below. At the end, or when a touch ends
// it, the onFinished bindings and `finished` run. A file that is missing or cannot be decoded
// gives one log line and no video, and finishes at once, so what waits for it goes on.
// The sound track (read through FFmpeg) plays on the object's AudioSource, made when missing,
// from the first frame; it stops with the video. A file without one plays silent after a line.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/tween/OperationCall.h"

namespace bv {

class AudioClip;
class AudioSource;
class SpriteBatch;
class Texture2D;

class VideoPlayer : public Component {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    std::string file; // relative to the streaming assets, e.g. "MovieSamples/Demo.mp4"
    bool playOnStart = false;
    bool cancelOnTouch = true;
    bool loop = false;
    bool playSound = true;
    float volume = 1;
    Color backgroundColor = Color::black();
    std::vector<OperationCall> onFinished;
    Event<> finished;

    // False (after a log line, and the finish) when the file cannot be played.
    bool play();
    bool playFile(const std::string& relativePath);
    // Ends playback without finishing (no bindings run).
    void stop();
    // Ends playback as a touch does: the onFinished bindings and `finished` run.
    void cancel();

    bool isPlaying() const { return playing_; }
    int framesShown() const { return framesShown_; }
    float frameRate() const { return fps_; }
    Texture2D* frameTexture() const { return frame_.get(); }

    void start() override;
    void update() override;
    void onDisable() override { stop(); }

    // Players playing now, in the order they started.
    static const std::vector<VideoPlayer*>& playing();
    // Cancels every player that a touch may end; true when one was playing.
    static bool cancelAllByTouch();

    void draw(SpriteBatch& batch, int screenWidth, int screenHeight);

private:
    struct Decoder;
    bool open(const std::string& path);
    bool showNextFrame();
    void end(bool notify);
    void startSound(const std::string& path);
    void stopSound();

    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<Texture2D> frame_;
    bool playing_ = false;
    double clock_ = 0;
    int framesShown_ = 0;
    float fps_ = 30;
    std::string soundFile_;                // the file soundClip_ was read from
    std::shared_ptr<AudioClip> soundClip_; // kept for playing the same file again
    AudioSource* sound_ = nullptr;         // the source playing it now
};

} // namespace bv
