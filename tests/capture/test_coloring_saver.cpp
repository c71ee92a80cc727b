// Saving a coloring off the main thread: in the order given, and whole or not at all, even when
// the process is killed in the middle of writing it.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/capture/ColoringSaver.h"
#include "engine/core/Log.h"
#include "engine/image/Image.h"
#include "engine/image/ImageCodec.h"

namespace bvtest {
namespace {

using brimvale::ColoringSaver;

// A 2000 x 1351 RGBA picture of noise, so it compresses badly and takes a while to write.
bv::Image noisePicture(uint32_t seed) {
    bv::Image img(2000, 1351, 4);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < img.pixels.size(); ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        img.pixels[i] = i % 4 == 3 ? 255 : uint8_t(x);
    }
    return img;
}

class Saver : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bv_saver_" + std::to_string(::getpid()));
    void SetUp() override {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(Saver, SavesInTheOrderGivenAndTellsHowItWent) {
    const std::string path = (dir / "dino_7.png").string();
    auto first = ColoringSaver::save(path, noisePicture(1), "Coloring of dinosaur 7");
    auto second = ColoringSaver::save(path, noisePicture(2), "Coloring of dinosaur 7");
    ColoringSaver::waitUntilWritten();
    EXPECT_TRUE(ColoringSaver::written());
    ASSERT_TRUE(first->done() && second->done());
    EXPECT_TRUE(first->saved && second->saved);
    EXPECT_GT(second->encodeMs, 0);
    bv::Image read;
    ASSERT_TRUE(bv::loadImageFile(path, read));
    EXPECT_EQ(read.pixels, noisePicture(2).pixels) << "the second capture is the one kept";
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // a folder that cannot be made (a file stands in its way): said, logged, nothing left
    bv::LogCapture log;
    { std::ofstream(dir / "in-the-way") << "x"; }
    auto refused = ColoringSaver::save((dir / "in-the-way" / "dino_3.png").string(),
                                       noisePicture(3), "Coloring of dinosaur 3");
    ColoringSaver::waitUntilWritten();
    EXPECT_FALSE(refused->saved);
    EXPECT_FALSE(refused->why.empty());
    EXPECT_TRUE(log.containsSubstring("Coloring of dinosaur 3 not saved to"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "in-the-way"));
}

TEST_F(Saver, AKillWhileWritingLeavesTheOldColoringOrTheNewOneNeverAPart) {
    const std::string path = (dir / "dino_4.png").string();
    const bv::Image older = noisePicture(10), newer = noisePicture(11);
    ASSERT_TRUE(bv::savePngFile(path, older));
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 8; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // the write as the saver's thread does it (a forked child has no other threads)
            std::vector<uint8_t> png;
            std::string why;
            bv::encodePng(newer, png);
            ::_exit(ColoringSaver::writeWhole(path, png, why) ? 0 : 1);
        }
        // anywhere from before the encoding to after the rename; the last one is let finish
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 12));
        if (round < 7)
            ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        bv::Image read;
        ASSERT_TRUE(bv::loadImageFile(path, read)) << "round " << round;
        if (read.pixels == newer.pixels)
            ++sawNew;
        else if (read.pixels == older.pixels)
            ++sawOld;
        else
            ADD_FAILURE() << "round " << round << ": a coloring that is neither";
        ASSERT_TRUE(bv::savePngFile(path, older));
    }
    EXPECT_GT(sawOld, 0) << "some kills came before the rename";
    EXPECT_GT(sawNew, 0) << "the one let finish, at least";
}

} // namespace
} // namespace bvtest
