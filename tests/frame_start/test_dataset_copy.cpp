/*
 * Follows dataset files from an expansion file into private storage through two scenes,
 * DatasetCopy and ObbExtract. The fixture packs a small archive before each test, and a test then
 * sets the platform and data path, opens a scene and steps frames until the next scene is open.
 * The results are read from the copied files and the log. The tag written into each packed file
 * tells which archive a copy came from, so "first" beside "second" shows what was kept and what
 * was replaced.
 */
#include <gtest/gtest.h>

#include "app/frame/ObbExtractor.h"
#include "app/frame/PublicValue.h"
#include "app/frame/StartCommands.h"
#include "app/frame/VuforiaCopyManager.h"
#include "engine/core/Log.h"
#include "tests/frame_start/StartFixture.h"

using namespace bvtest;
using brimvale::PublicValue;
using brimvale::VuforiaCopyManager;

namespace {

// The order matters because tests pick files by index: 0 and 1 are the pair ObbExtract copies, 2
// is the one left out of an archive, and 3 is the last that DatasetCopy extracts.
const std::vector<std::string> datasetFiles = {
    "Vuforia/QuorvellPlus_20150916.dat", "Vuforia/QuorvellPlus_20150916.xml",
    "Vuforia/Quorvell_Fixed_0904.dat", "Vuforia/Quorvell_Fixed_0904.xml"};

class DatasetCopyTest : public StartFixture {
protected:
    fs::path packaged = work / "packaged"; // what goes into the expansion file
    fs::path obb = work / "main.1.org.brimvale.obb";
    fs::path storage = dir; // private storage

    void SetUp() override {
        StartFixture::SetUp();
        makeExpansionFile("first");
    }
    // The expansion file with the four dataset files (all but `leaveOut`), each holding tag.
    void makeExpansionFile(const std::string& tag, const std::string& leaveOut = {}) {
        // Starts from an empty folder, or a file from an earlier call would be packed again. SetUp
        // has already written all four, so leaveOut would otherwise have no effect.
        fs::remove_all(packaged);
        for (const std::string& f : datasetFiles)
            if (f != leaveOut)
                writeText(packaged / "StreamingAssets" / f, tag + " " + f);
        writeText(packaged / "StreamingAssets/MovieSamples/Demo.mp4", "video");
        std::string why;
        ASSERT_TRUE(brimvale::buildExpansionFile(packaged.string(), obb.string(), why)) << why;
    }
    // Call it before the scene starts. Both settings are needed: Android alone leads to the "No
    // expansion file" path tested below.
    void onPhoneWithExpansionFile() {
        bv::Platform::setRunning(bv::RuntimePlatform::Android);
        bv::Paths::setDataPath(obb.string());
    }
    // Opens the copy scene with its settings; the first frame runs before the test looks.
    VuforiaCopyManager* openCopyScene(bool forGooglePlay, bool replacefiles) {
        engine->scenes().loadScene("DatasetCopy");
        engine->step();
        auto* m = bv::GameObject::find("VuforiaCopyManager")->getComponent<VuforiaCopyManager>();
        // The step above only opens the scene. The component starts in the next frame, so its
        // settings have to be in place before the caller steps again.
        m->forGooglePlay = forGooglePlay;
        m->replacefiles = replacefiles;
        return m;
    }
    std::string copied(const std::string& f) const { return readText(storage / f); }
    // Looks for temporary names that a finished copy must not leave behind. If the Vuforia folder
    // does not exist, the error code makes the iterator empty and the answer is false.
    bool leftovers() const {
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(storage / "Vuforia", ec))
            if (e.path().string().find(".tmp-") != std::string::npos)
                return true;
        return false;
    }
};

} // namespace

TEST_F(DatasetCopyTest, WithoutTheExpansionSettingTheNextSceneOpensOnTheFirstFrame) {
    for (auto platform : {bv::RuntimePlatform::Android, bv::RuntimePlatform::Linux}) {
        bv::Platform::setRunning(platform);
        // The archive is in reach on both platforms, so it is the setting, not a missing file,
        // that keeps the scene from copying.
        bv::Paths::setDataPath(obb.string());
        openCopyScene(false, false);
        engine->step();
        EXPECT_TRUE(open("01_Main")) << bv::Platform::name(platform);
        EXPECT_FALSE(fs::exists(storage / "Vuforia"));
    }
    // the setting on a desktop: nothing to copy either
    bv::Platform::setRunning(bv::RuntimePlatform::Linux);
    openCopyScene(true, false);
    engine->step();
    EXPECT_TRUE(open("01_Main"));
    EXPECT_FALSE(fs::exists(storage / "Vuforia"));
}

TEST_F(DatasetCopyTest, FirstStartCopiesTheFourFilesThenSecondStartKeepsThem) {
    onPhoneWithExpansionFile();
    {
        bv::LogCapture log;
        openCopyScene(true, false);
        // The line for the last file marks the end of copying, and the wait measured below counts
        // from this frame.
        int lastCopy = stepUntil([&] {
            return log.count("Extracting " + datasetFiles[3] + " to Persistant Data") == 1;
        });
        ASSERT_GT(lastCopy, 0);
        for (const std::string& f : datasetFiles) {
            EXPECT_TRUE(log.contains("Extracting " + f + " to Persistant Data")) << f;
            EXPECT_EQ(copied(f), "first " + f);
        }
        int opened = stepUntil([&] { return open("01_Main"); });
        // Time is counted in frames at 60 a second, so 58 to 62 frames pass.
        EXPECT_NEAR(opened, 60, 2) << "one second after the last copy";
        EXPECT_FALSE(leftovers());
    }
    // second start: the copies stay, nothing is read or written
    makeExpansionFile("second");
    // The tag shows that the new archive was not used. The write time also catches a copy
    // rewritten with the same bytes.
    auto before = fs::last_write_time(storage / datasetFiles[0]);
    {
        bv::LogCapture log;
        openCopyScene(true, false);
        int opened = stepUntil([&] { return open("01_Main"); });
        // One frame more than after a fresh copy, because counting begins before the component's
        // first frame: 1 + 60 = 61.
        EXPECT_NEAR(opened, 61, 2) << "one second after the copy step starts";
        EXPECT_FALSE(log.containsSubstring("Extracting"));
        EXPECT_FALSE(log.containsSubstring("Error unpacking"));
        EXPECT_EQ(copied(datasetFiles[0]), "first " + datasetFiles[0]);
        EXPECT_EQ(fs::last_write_time(storage / datasetFiles[0]), before);
    }
    // told to replace them, it copies again
    bv::LogCapture log;
    // The archive has held "second" since the previous start, so only replacefiles differs from
    // the run that kept the old copies.
    openCopyScene(true, true);
    ASSERT_GT(stepUntil([&] { return open("01_Main"); }), 0);
    for (const std::string& f : datasetFiles)
        EXPECT_EQ(copied(f), "second " + f);
}

TEST_F(DatasetCopyTest, AMissingSourceIsSkippedAndTheOthersAreCopied) {
    // Replaces the full archive from SetUp with one that lacks the third file.
    makeExpansionFile("first", datasetFiles[2]);
    onPhoneWithExpansionFile();
    bv::LogCapture log;
    openCopyScene(true, false);
    ASSERT_GT(stepUntil([&] { return open("01_Main"); }), 0);
    // The part after "!/" is the entry's name inside the zip, where streaming assets sit under
    // assets/. The log line must give entry, archive and full address.
    const std::string address = "jar:file://" + obb.string() + "!/assets/" + datasetFiles[2];
    EXPECT_TRUE(log.contains("Error unpacking:No " + std::string("assets/") + datasetFiles[2] +
                             " in the archive " + obb.string() + " path: " + address))
        << (log.lines().empty() ? "" : log.lines().front());
    EXPECT_FALSE(fs::exists(storage / datasetFiles[2]));
    EXPECT_EQ(log.count("Extracting " + datasetFiles[2] + " to Persistant Data"), 0u);
    // Index 3 comes after the missing file, so its copy proves that a failed read does not end the
    // run.
    for (size_t i : {0, 1, 3})
        EXPECT_EQ(copied(datasetFiles[i]), "first " + datasetFiles[i]);
}

TEST_F(DatasetCopyTest, PhoneWithoutTheExpansionFileGoesOnWithTheShippedDatasets) {
    bv::Platform::setRunning(bv::RuntimePlatform::Android);
    bv::LogCapture log;
    openCopyScene(true, false);
    // One frame is enough here: without an archive the scene moves on at once, with no one-second
    // wait.
    engine->step();
    EXPECT_TRUE(open("01_Main"));
    EXPECT_TRUE(log.containsSubstring("No expansion file in the data path"));
    EXPECT_FALSE(fs::exists(storage / "Vuforia"));
}

TEST_F(DatasetCopyTest, ObbExtractorCopiesOnPhonesOnlyAndNeverWritesAFailedRead) {
    // a desktop: straight on to the start scene
    engine->scenes().loadScene("ObbExtract");
    engine->step();
    // The first step opens the scene and this one runs its component, which asks for the start
    // scene.
    engine->step();
    EXPECT_TRUE(open("00_Init"));
    EXPECT_FALSE(fs::exists(storage / "Vuforia"));
    EXPECT_FALSE(PublicValue::isFirstMain);

    onPhoneWithExpansionFile();
    {
        bv::LogCapture log;
        engine->scenes().loadScene("ObbExtract");
        ASSERT_GT(stepUntil([&] { return open("00_Init"); }), 0);
        // The desktop run above left this flag false; the phone run has set it by the time the
        // start scene is open.
        EXPECT_TRUE(PublicValue::isFirstMain);
        for (size_t i : {0, 1}) {
            EXPECT_EQ(copied(datasetFiles[i]), "first " + datasetFiles[i]);
            EXPECT_TRUE(log.contains("File successfully saved at: " +
                                     (storage / datasetFiles[i]).string()));
        }
        EXPECT_FALSE(fs::exists(storage / datasetFiles[2])) << "only the main dataset";
    }
    // a later start whose read of the data file fails: the good copy stays
    makeExpansionFile("second", datasetFiles[0]);
    {
        bv::LogCapture log;
        engine->scenes().loadScene("ObbExtract");
        ASSERT_GT(stepUntil([&] { return open("00_Init"); }), 0);
        // The failed read leaves the old .dat alone, while the .xml is taken from the new archive.
        // Each file is handled on its own.
        EXPECT_EQ(copied(datasetFiles[0]), "first " + datasetFiles[0]);
        EXPECT_TRUE(log.containsSubstring("Error unpacking:"));
        EXPECT_FALSE(
            log.contains("File successfully saved at: " + (storage / datasetFiles[0]).string()));
        EXPECT_EQ(copied(datasetFiles[1]), "second " + datasetFiles[1]) << "rewritten every start";
        EXPECT_FALSE(leftovers());
    }
}
