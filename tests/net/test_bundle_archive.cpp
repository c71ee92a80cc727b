/*
 * Builds bundles on disk and checks what BundleArchive::verify says of them: a sound one unpacks
 * with its content, a damaged one is refused with a reason that names the trouble. The damage
 * comes from handing makeRawBundle a manifest that disagrees with the files, or from cutting an
 * archive in two. The last test checks the path rule alone, without any files.
 */
#include <gtest/gtest.h>

#include "engine/net/BundleArchive.h"
#include "tests/net/NetFixture.h"

using namespace bvtest;

namespace {

class BundleArchiveTest : public NetFixture {};

} // namespace

TEST_F(BundleArchiveTest, WrittenBundleVerifiesAndUnpacksItsFiles) {
    Files files{{"scenes/01_Main.json", R"({"objects": []})"},
                {"Resources/Music/General.ogg", std::string(5000, 'o')}};
    fs::path bundle = makeBundle("main.bundle", "main", files, 7);
    bv::BundleManifest m;
    std::string why;
    ASSERT_TRUE(bv::BundleArchive::verify(bundle.string(), m, why, {}, (dir / "out").string()))
        << why;
    EXPECT_EQ(m.name, "main");
    EXPECT_EQ(m.contentVersion, 7);
    ASSERT_EQ(m.files.size(), 2u);
    // Upper-case R sorts before lower-case s, so this comes first although it is listed second
    // above.
    EXPECT_EQ(m.files[0].path, "Resources/Music/General.ogg"); // in path order
    EXPECT_EQ(m.files[0].size, 5000u);
    for (const auto& [path, text] : files)
        EXPECT_EQ(readText(dir / "out" / path), text);

    // the same content gives the same bytes
    fs::path again = makeBundle("again.bundle", "main", files, 7);
    // The two differ in file name, source folder and time of writing, and none of these may show
    // in the bytes.
    EXPECT_EQ(readText(bundle), readText(again));
}

TEST_F(BundleArchiveTest, DamagedBundlesAreRefusedWithTheReason) {
    Files files{{"scenes/a.json", "{}"}, {"Resources/b.txt", "bee"}};
    struct Case {
        std::string name;
        std::string manifest;
        std::string reason;
    };
    bv::BundleManifest unsafe;
    unsafe.name = "x";
    // The archive has no entry of this name either, so getting "unsafe path" as the reason means
    // that the path is judged before the file is looked for.
    unsafe.files.push_back({"../escape.txt", 3, bv::Sha256::of("bee")});
    const std::string good = manifestFor(files);
    std::string futureFormat = good;
    // 11 is the length of the text "format": 1 with its quotes. Should toJson space it
    // differently, find returns npos and replace throws, so the case can't pass unnoticed.
    futureFormat.replace(futureFormat.find("\"format\": 1"), 11, "\"format\": 2");
    std::string missing = manifestFor({{"scenes/a.json", "{}"}, {"scenes/gone.json", "{}"}});
    // Says 1 byte for a file that has 2. The checksum is wrong as well, so the size has to be
    // compared first to give the expected reason.
    std::string longer = manifestFor({{"scenes/a.json", "{"}, {"Resources/b.txt", "bee"}});
    for (const Case& c :
         {Case{"checksum", manifestFor(files, "Resources/b.txt"), "checksum of Resources/b.txt"},
          Case{"unsafe", unsafe.toJson(), "unsafe path"},
          Case{"format", futureFormat, "format version 2"},
          Case{"missing", missing, "lacks scenes/gone.json"},
          Case{"size", longer, "scenes/a.json has 2 bytes, not 1"},
          Case{"manifest", "{not json", "not valid JSON"},
          Case{"no manifest", "", "no manifest.json"}}) {
        fs::path bundle = makeRawBundle(c.name + ".bundle", files, c.manifest);
        bv::BundleManifest m;
        std::string why;
        fs::path out = dir / ("out_" + c.name);
        EXPECT_FALSE(bv::BundleArchive::verify(bundle.string(), m, why, {}, out.string()))
            << c.name;
        // Only part of the message is compared, so the wording around it may change.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
        // From an out_ folder, ../escape.txt would land exactly here.
        EXPECT_FALSE(fs::exists(dir / "escape.txt"));
    }

    // cut short, as a dropped download leaves it
    fs::path whole =
        makeBundle("whole.bundle", "whole", {{"Resources/big.bin", std::string(200000, 'z')}});
    std::string bytes = readText(whole);
    // A zip keeps its directory at the end, so the first half has lost it.
    writeText(dir / "cut.bundle", bytes.substr(0, bytes.size() / 2));
    bv::BundleManifest m;
    std::string why;
    EXPECT_FALSE(bv::BundleArchive::verify((dir / "cut.bundle").string(), m, why)) << "truncated";
    EXPECT_FALSE(why.empty());
}

TEST(BundlePath, OnlyPathsThatStayInsideTheFolder) {
    for (const char* ok : {"scenes/01_Main.json", "Resources/Dinos/00_Brachiosaurus.glb", "a"})
        EXPECT_TRUE(bv::isSafeBundlePath(ok)) << ok;
    // Stricter than staying inside needs: a/./b and a//b never leave the folder, yet are refused,
    // as are backslashes, drive letters and a trailing slash.
    for (const char* bad :
         {"", "/etc/passwd", "../x", "a/../../x", "a/./b", "a//b", "a\\b", "C:/x", "dir/"})
        EXPECT_FALSE(bv::isSafeBundlePath(bad)) << bad;
}
