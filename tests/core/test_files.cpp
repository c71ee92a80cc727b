// Reads with limits and durable replacement writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Files.h"

namespace {

namespace fs = std::filesystem;

// The process id in the folder name keeps test processes running at the same time apart; SetUp
// clears away what an earlier run with the same id may have left.
struct FilesTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("bv_files_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

// Each of these once aborted a reader (a folder), exhausted memory (/dev/zero) or blocked
// forever (a FIFO without a writer).
TEST_F(FilesTest, OnlyRegularFilesWithinTheLimitAreRead) {
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The link leads to a device, so the expected refusal depends on the type of the target and
    // not on its size.
    fs::create_symlink("/dev/zero", dir / "zero");
    { std::ofstream(dir / "big") << std::string(2000, 'x'); }
    { std::ofstream(dir / "ok") << "hello"; }
    struct Case {
        const char* name;
        const char* why;
    } cases[] = {{"folder", "is a folder"},
                 {"fifo", "is not a regular file"},
                 {"zero", "is not a regular file"},
                 {"big", "is too large"},
                 {"missing", "No such file"}};
    for (const Case& c : cases) {
        // Filled beforehand, so that the empty check below shows a refused read clears the
        // caller's buffer.
        std::vector<uint8_t> bytes{1, 2, 3};
        std::string why;
        EXPECT_FALSE(bv::readFileLimited((dir / c.name).string(), 1000, bytes, why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        EXPECT_TRUE(bytes.empty()) << c.name;
    }
    std::string text, why;
    // The limit equals the length of the text, 5 bytes: a file exactly at the limit is still read.
    ASSERT_TRUE(bv::readTextFileLimited((dir / "ok").string(), 5, text, why)) << why;
    EXPECT_EQ(text, "hello");
}

TEST_F(FilesTest, DurableWriteReplacesWholeOrNotAtAll) {
    const std::string path = (dir / "picture.png").string();
    std::string why;
    ASSERT_TRUE(bv::writeFileDurably(path, "first", 5, why)) << why;
    ASSERT_TRUE(bv::writeFileDurably(path, "second", 6, why)) << why;
    std::string back;
    ASSERT_TRUE(bv::readTextFileLimited(path, 100, back, why));
    EXPECT_EQ(back, "second");
    // After a successful write no .part file may remain beside the target.
    EXPECT_FALSE(fs::exists(path + ".part"));
    // a write that fails (a full disk) keeps the old file and leaves nothing beside it
    fs::create_symlink("/dev/full", path + ".part");
    // Linux answers writes to /dev/full with "no space left", and the link puts that device under
    // the .part name.
    EXPECT_FALSE(bv::writeFileDurably(path, "third", 5, why));
    EXPECT_FALSE(why.empty());
    ASSERT_TRUE(bv::readTextFileLimited(path, 100, back, why));
    EXPECT_EQ(back, "second");
    // symlink_status looks at the link itself and does not follow it to /dev/full.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".part")));
}

TEST_F(FilesTest, RenameNoReplaceNeverOverwrites) {
    const std::string a = (dir / "a").string(), b = (dir / "b").string();
    { std::ofstream(a) << "a"; }
    { std::ofstream(b) << "b"; }
    std::string why;
    // The target exists, so the call has to fail with both files unchanged; the later move to c
    // works because that name is free.
    EXPECT_FALSE(bv::renameNoReplace(a, b, why));
    EXPECT_TRUE(fs::exists(a));
    std::string back;
    ASSERT_TRUE(bv::readTextFileLimited(b, 10, back, why));
    EXPECT_EQ(back, "b");
    EXPECT_TRUE(bv::renameNoReplace(a, (dir / "c").string(), why)) << why;
    EXPECT_FALSE(fs::exists(a));
}

} // namespace
