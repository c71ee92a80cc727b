/*
 * Plays a video file full screen, with its sound on an AudioSource. play() opens the decoder,
 * shows the first frame and starts the sound; update() then advances by unscaled time, dropping
 * frames when late, and draw() shows the latest frame between bars. Playback that runs out, fails
 * or is cancelled goes through end(), which releases the decoder, takes the player off the playing
 * list and, except after stop(), notifies the listeners. playing_ and that list change together,
 * as the renderer and the touch code rely on the list.
 */
#include "engine/ui/VideoPlayer.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/InstanceList.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "engine/media/MediaLibrary.h"
#include "engine/media/VideoStream.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/Texture2D.h"

namespace bv {
namespace {

// listed while playing, not for the player's life: the renderer and the touch test ask only
// about players on screen
using PlayingList = InstanceList<VideoPlayer>;

constexpr int MaxFramesSkippedPerStep = 120; // a long stall drops at most this many frames

// The line a decoder's exception gives, as the frame loop words one.
void logException(const char* what, const media::VideoStream& stream) {
    // Called after successful calls too; it stays silent unless the stream holds an error text.
    if (!stream.error().empty())
        Log::info(std::string("Exception in ") + what + ": " + stream.error());
}

} // namespace

struct VideoPlayer::Decoder {
    media::VideoStream capture;
    cv::Mat bgr, rgb;
};

VideoPlayer::VideoPlayer() = default;

// Defined here because Decoder is complete only in this file. Listeners are not notified on
// destruction.
VideoPlayer::~VideoPlayer() {
    PlayingList::remove(this);
}

const std::vector<VideoPlayer*>& VideoPlayer::playing() {
    return PlayingList::all();
}

// Returns true when any video is playing, even if none may be cancelled, so the caller still
// swallows the touch. The list is copied because cancel() removes players from it.
bool VideoPlayer::cancelAllByTouch() {
    bool any = false;
    const std::vector<VideoPlayer*> snapshot = PlayingList::all();
    for (VideoPlayer* p : snapshot) {
        any = true;
        if (p->cancelOnTouch)
            p->cancel();
    }
    return any;
}

bool VideoPlayer::open(const std::string& path) {
    if (!Paths::exists(path)) {
        Log::info("Video file not found: " + path);
        return false;
    }
    auto d = std::make_unique<Decoder>();
    const bool opened = d->capture.open(path, media::VideoBackend::Any);
    logException("video open", d->capture);
    if (!opened || !d->capture.isOpened()) {
        Log::info("Video file cannot be decoded: " + path);
        return false;
    }
    const double fps = d->capture.fps();
    // A rate that is NaN, infinite, zero, negative or 1000 and above would break the frame timing,
    // so 30 is used instead.
    fps_ = std::isfinite(fps) && fps > 0 && fps < 1000 ? static_cast<float>(fps) : 30.0f;
    // Stored only once the file is known to open; on failure the new decoder is just dropped.
    decoder_ = std::move(d);
    return true;
}

bool VideoPlayer::playFile(const std::string& relativePath) {
    file = relativePath;
    return play();
}

bool VideoPlayer::play() {
    // Ends a running playback without notifying, since it is being replaced and has not finished.
    stop();
    if (!isActiveAndEnabled()) {
        // nothing would advance or end it, and it would hold the screen and the input
        Log::info("Video player " + gameObject().name() +
                  " is not active; the video is not played");
        end(true);
        return false;
    }
    const std::string path = Paths::join(Paths::streamingAssetsDir(), file);
    if (file.empty() || !open(path)) {
        if (file.empty())
            Log::info("Video player " + gameObject().name() + " has no file to play");
        // A failed start also notifies, so a sequence that waits for onFinished goes on without
        // the video.
        end(true);
        return false;
    }
    playing_ = true;
    clock_ = 0;
    framesShown_ = 0;
    PlayingList::add(this);
    // Needs the decoder from open() and raises framesShown_ to 1. Sound starts only after a
    // picture has been shown.
    if (!showNextFrame()) {
        Log::info("Video file has no frames: " + path);
        end(true);
        return false;
    }
    startSound(path);
    return true;
}

void VideoPlayer::startSound(const std::string& path) {
    if (!playSound)
        return;
    // The sound track is read once per path. A failure is remembered as well: the clip stays null,
    // and replaying the same file is silent without another attempt.
    if (soundFile_ != path) {
        soundFile_ = path;
        soundClip_.reset();
        media::SoundTrack track;
        std::string why;
        if (media::MediaLibrary::shared().readSoundTrack(path, AudioClip::MaxSeconds, track, why))
            soundClip_ = AudioClip::fromSamples("sound of " + file, track.sampleRate,
                                                track.channels, std::move(track.samples));
        else
            Log::info("Video file plays without sound: " + path + " (" + why + ")");
    }
    if (!soundClip_)
        return;
    AudioSource* source = getComponent<AudioSource>();
    if (!source) {
        source = gameObject().addComponent<AudioSource>();
        source->setPlayOnAwake(false);
    }
    // Loop and volume are handed over here only; later changes to the fields reach the source at
    // the next play().
    source->setLoop(loop);
    source->setVolume(volume);
    source->setClip(soundClip_);
    source->play();
    sound_ = source;
}

void VideoPlayer::stopSound() {
    // The source may have been given another clip meanwhile, and that one is left playing.
    if (sound_ && sound_->clip() == soundClip_)
        sound_->stop();
    sound_ = nullptr;
}

bool VideoPlayer::showNextFrame() {
    Decoder& d = *decoder_;
    const bool ok = d.capture.read(d.bgr);
    logException("video decode", d.capture);
    if (!ok || d.bgr.empty())
        return false;
    if (d.bgr.channels() == 1)
        cv::cvtColor(d.bgr, d.rgb, cv::COLOR_GRAY2RGB);
    else if (d.bgr.channels() == 4)
        cv::cvtColor(d.bgr, d.rgb, cv::COLOR_BGRA2RGB);
    else
        cv::cvtColor(d.bgr, d.rgb, cv::COLOR_BGR2RGB);
    // textures keep the bottom row first
    cv::flip(d.rgb, d.rgb, 0);
    // The texture is reused from frame to frame and replaced only when the picture size changes.
    if (!frame_ || frame_->width() != d.rgb.cols || frame_->height() != d.rgb.rows) {
        frame_ = std::make_unique<Texture2D>(d.rgb.cols, d.rgb.rows, TextureFormat::RGB8, false);
        frame_->name = "video " + file;
        frame_->setWrapMode(TextureWrapMode::Clamp);
    }
    if (!d.rgb.isContinuous())
        d.rgb = d.rgb.clone();
    // The byte count assumes rows without padding, hence the clone above. A 640 x 360 frame gives
    // 230400 pixels of 3 bytes, 691200 in all.
    frame_->loadRawTextureData({d.rgb.data, d.rgb.total() * d.rgb.elemSize()});
    frame_->apply(false);
    ++framesShown_;
    return true;
}

void VideoPlayer::start() {
    if (playOnStart)
        play();
}

void VideoPlayer::update() {
    if (!playing_)
        return;
    clock_ += Time::unscaledDeltaTime(); // a paused game does not pause the video
    // frame n (from 0) is due at n / fps; the first one is on screen from the start
    const int due = static_cast<int>(std::floor(clock_ * fps_)) + 1;
    int budget = MaxFramesSkippedPerStep;
    while (playing_ && framesShown_ < due && budget-- > 0) {
        if (framesShown_ + 1 < due) {
            // behind: drop the frame without converting it
            const bool ok = decoder_->capture.grab();
            logException("video decode", decoder_->capture);
            if (ok) {
                ++framesShown_;
                continue;
            }
        } else if (showNextFrame()) {
            continue;
        }
        // Reached when no further frame could be read, whether by grab or by a full read.
        if (loop) {
            decoder_->capture.rewind();
            logException("video rewind", decoder_->capture);
            if (sound_)
                sound_->play();
            clock_ = 0;
            framesShown_ = 0;
            // If even the first frame fails after the rewind, playback ends instead of rewinding
            // again on every update.
            if (!showNextFrame())
                end(true);
            // due was computed from the old clock, so the loop must not go on with it.
            return;
        }
        end(true);
    }
}

void VideoPlayer::end(bool notify) {
    // The state is cleared before the listeners run, so a listener may call play() again.
    playing_ = false;
    stopSound();
    decoder_.reset();
    PlayingList::remove(this);
    if (notify) {
        callAll(onFinished, &gameObject());
        finished();
    }
}

void VideoPlayer::stop() {
    if (playing_)
        end(false);
}

void VideoPlayer::cancel() {
    if (playing_)
        end(true);
}

void VideoPlayer::draw(SpriteBatch& batch, int screenWidth, int screenHeight) {
    if (!playing_)
        return;
    const float w = static_cast<float>(screenWidth), h = static_cast<float>(screenHeight);
    batch.fillRect({0, 0, w, h}, backgroundColor);
    if (!frame_ || frame_->width() <= 0 || frame_->height() <= 0)
        return;
    // The smaller ratio keeps the whole picture visible: 640 x 480 on 1920 x 1080 gives min(3,
    // 2.25) = 2.25, so 1440 x 1080 with bars of 240 on the left and right.
    const float scale = std::min(w / frame_->width(), h / frame_->height());
    const float fw = frame_->width() * scale, fh = frame_->height() * scale;
    batch.draw(frame_.get(), {(w - fw) / 2, (h - fh) / 2, fw, fh});
}

} // namespace bv
