// Full-screen video from the streaming assets: playback at the video's rate, a touch cancels it,
// and a missing file is one log line and no video.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include <opencv2/videoio.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/VideoPlayer.h"
#include "tests/ui/UIFixture.h"

namespace bvtest {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// Plays short clips from a temporary streaming folder and follows the player through start, end,
// cancel and a missing file. The constructor makes the folder, the player and a probe bound to the
// finish, but no clip; a test that needs one writes it first and skips itself when that fails.
// Once play has returned true, frames move the video on, and the probe's list tells whether the
// finish was reported. The sound goes through an AudioSource on the player's own object.
class Video : public UIFixture {
protected:
    Video() {
        savedAssets = bv::Paths::assetDir();
        assets = fs::path(BRIMVALE_BINARY_DIR) / "ui_video_test_assets";
        fs::remove_all(assets);
        fs::create_directories(assets / "StreamingAssets" / "MovieSamples");
        bv::Paths::setAssetDir(assets.string());
        probe = bv::GameObject::create("Probe")->addComponent<BindingProbe>();
        player = bv::GameObject::create("Tutorial")->addComponent<bv::VideoPlayer>();
        player->file = "MovieSamples/Demo.mp4";
        player->onFinished.push_back({&probe->gameObject(), "Clicked"});
    }
    ~Video() override {
        bv::Paths::setAssetDir(savedAssets);
        fs::remove_all(assets);
    }

    // A clip of `frames` frames at 8 frames a second; false when no encoder is available.
    bool writeClip(int frames) {
        const std::string path =
            (assets / "StreamingAssets" / "MovieSamples" / "Demo.mp4").string();
        cv::VideoWriter writer(path, cv::VideoWriter::fourcc('m', 'p', '4', 'v'), 8, {64, 48});
        if (!writer.isOpened())
            return false;
        // The writer was opened with the width first, 64x48, while Mat takes its rows first, hence
        // 48, 64; both must describe the same size. The first channel grows by 20 a frame, so the
        // early frames differ from each other.
        for (int i = 0; i < frames; ++i)
            writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar(i * 20, 80, 200)));
        // The writer goes out of scope here, which finishes the file before a test opens it.
        return true;
    }

    std::string savedAssets;
    fs::path assets;
    BindingProbe* probe = nullptr;
    bv::VideoPlayer* player = nullptr;
};

// A clip with a one-second tone under its frames, made by the ffmpeg program; false without it.
bool writeClipWithSound(const fs::path& path, double seconds) {
#ifdef BRIMVALE_FFMPEG
    // The sound test expects the tone's rate of 22050 back from the loaded clip. Picture and tone
    // are given the same duration, so they end together.
    const std::string command =
        std::string(BRIMVALE_FFMPEG) +
        " -loglevel error -y -f lavfi -i color=c=orange:s=64x48:r=8:d=" + std::to_string(seconds) +
        " -f lavfi -i sine=f=440:r=22050:d=" + std::to_string(seconds) +
        " -c:v mpeg4 -c:a aac -shortest " + path.string();
    // A zero exit status is not enough; the file has to be there as well.
    return std::system(command.c_str()) == 0 && fs::exists(path);
#else
    (void)path;
    (void)seconds;
    // Sends the caller to its skip. The casts above only keep the unused parameters from raising
    // warnings.
    return false;
#endif
}

TEST_F(Video, TheSoundTrackPlaysWithThePictureAndStopsWithIt) {
    const fs::path clip = assets / "StreamingAssets" / "MovieSamples" / "Demo.mp4";
    if (!writeClipWithSound(clip, 1.0))
        GTEST_SKIP() << "no ffmpeg program to make a clip with sound";
    ASSERT_TRUE(player->play());
    auto* sound = player->getComponent<bv::AudioSource>();
    ASSERT_NE(sound, nullptr) << "the player made a source for the sound";
    ASSERT_NE(sound->clip(), nullptr);
    // AAC stores sound in whole blocks of samples, so the length need not be exactly a second.
    EXPECT_NEAR(sound->clip()->length(), 1.0, 0.1);
    EXPECT_EQ(sound->clip()->sampleRate(), 22050);
    EXPECT_TRUE(sound->isPlaying());
    // the tone is there, not silence
    float peak = 0;
    // Takes the largest size of a sample, since a tone swings below zero as well as above.
    for (float v : sound->clip()->samples())
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.1f);

    tap({10, 10}); // a touch cancels the video and its sound
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(sound->isPlaying());

    // played again, the track read before is used again
    const auto* first = sound->clip().get();
    ASSERT_TRUE(player->play());
    // Getting the same clip object, and not merely an equal one, shows that the track was kept
    // from the first play.
    EXPECT_EQ(sound->clip().get(), first);
    EXPECT_TRUE(sound->isPlaying());
}

TEST_F(Video, AVideoWithoutSoundPlaysSilentAfterOneLine) {
    if (!writeClip(8))
        GTEST_SKIP() << "no video encoder";
    // Hides the fixture's log within this test, and exists before play so that the line play
    // writes lands in it.
    bv::LogCapture log;
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(log.containsSubstring("Video file plays without sound"));
    auto* sound = player->getComponent<bv::AudioSource>();
    // Either no source was made or it stays quiet; the test accepts both.
    EXPECT_TRUE(!sound || !sound->isPlaying());
}

TEST_F(Video, AMissingFileIsOneLogLineAndNoVideo) {
    // No clip was written, so the player finds an empty folder.
    EXPECT_FALSE(player->play());
    EXPECT_FALSE(player->isPlaying());
    const std::string expected =
        "Video file not found: " +
        bv::Paths::join(bv::Paths::streamingAssetsDir(), "MovieSamples/Demo.mp4");
    EXPECT_TRUE(log.contains(expected)) << (log.lines().empty() ? "" : log.lines().back());
    // No frame has run yet, so the finish is reported from within the failed play call.
    EXPECT_EQ(probe->calls, Calls{"clicked"}) << "what waits for the video goes on";
    frame(2);
    // A failed start must not leave a cover behind that would take the world's touches.
    EXPECT_FALSE(bv::UI::isPointerOverUI());
}

TEST_F(Video, PlaysAtItsOwnRateAndEnds) {
    if (!writeClip(8))
        GTEST_SKIP() << "no mp4v encoder";
    ASSERT_TRUE(player->play());
    EXPECT_NEAR(player->frameRate(), 8, 0.01f);
    EXPECT_EQ(player->framesShown(), 1);
    frame(8); // half a second of game time
    // The first frame shows as soon as play returns. Half a second at 8 frames a second adds 4
    // more, which makes 5.
    EXPECT_EQ(player->framesShown(), 5);
    ASSERT_NE(player->frameTexture(), nullptr);
    EXPECT_EQ(player->frameTexture()->width(), 64);
    EXPECT_TRUE(probe->calls.empty());
    // The clip lasts 8 / 8 = 1 second, or 16 game frames, and 8 + 12 = 20 goes past its end.
    frame(12);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(probe->calls, Calls{"clicked"});
}

TEST_F(Video, ATouchCancelsItAndReachesNothingBelow) {
    // 40 frames last 5 seconds, far longer than the 5 game frames run here, so the finish can only
    // come from the touch.
    if (!writeClip(40))
        GTEST_SKIP() << "no mp4v encoder";
    bv::GameObject* root = canvas();
    auto* b = element(root, "Button", {0, 0}, {640, 360})->addComponent<bv::Button>();
    b->gameObject().addComponent<bv::UIImage>();
    // The button covers the whole screen and would record "index 1", so a touch that got through
    // the video would show in the list.
    b->onClick.push_back({&probe->gameObject(), "SetIndex", 1});
    ASSERT_TRUE(player->play());
    frame(2);
    bv::Input::injectTouchDown(0, {300, 200});
    frame();
    EXPECT_FALSE(player->isPlaying());
    // The video has already stopped, but the press that ended it must still count as the
    // interface's.
    EXPECT_TRUE(bv::UI::isPointerOverUI());
    bv::Input::injectTouchUp(0);
    frame(2);
    EXPECT_EQ(probe->calls, Calls{"clicked"}) << "only the video's finish, no button click";
}

} // namespace
} // namespace bvtest
