/*
 * Checks that a page dataset comes back unchanged from disk, and that damaged, mismatched or
 * unreadable files are turned down with a message that fits the fault. For the tests on files, the
 * fixture saves one shared two-page dataset as a pair: an .xml list of names and sizes and a .dat
 * file of measured features. Most of these tests then alter one file of the pair and load it
 * again, expecting a single log line that names the file at fault. The parser tests hand text or
 * bytes straight to dataset::parseXml and dataset::parseDat, so they judge the error text or the
 * refusal alone.
 */
#include "engine/ar/DatasetBuilder.h"
#include "engine/ar/DatasetFile.h"
#include "engine/ar/PageDataset.h"
#include "engine/core/Log.h"
#include "tests/ar/ArFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>

namespace bv {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector here, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) {
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // caller loads it.
    std::ofstream(path) << text;
}

// Changes the first match only. A pattern that is not found fails the test, but the assertion
// returns from this helper alone, so the caller still goes on with the text unchanged.
void replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Two small pages, measured once.
const PageDataset& smallDataset() {
    // The static is filled on first use and then shared, so the tests must treat it as read-only.
    // The names and sizes matter to them: the list edits search for "2000", "1351" and the escaped
    // ampersand, and the crafted feature files count on the first name being one byte long.
    static const PageDataset dataset = [] {
        PageDataset d;
        DatasetBuilder builder;
        d.add(*builder.measure("0", artest::makeLinePage(3, 500), 2000, 1351));
        d.add(*builder.measure("page & one", artest::makeLinePage(4, 500), 0.297f, 0.21f));
        return d;
    }();
    return dataset;
}

class DatasetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Asks for a folder under the running test's name, so that two tests do not write over
        // each other's pair.
        folder_ =
            artest::scratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        base_ = (folder_ / "pages").string();
        ASSERT_TRUE(smallDataset().save(base_ + ".xml"));
    }
    fs::path xml() const { return base_ + ".xml"; }
    fs::path dat() const { return base_ + ".dat"; }

    // Loads and expects a rejection told in exactly one line that names `file` and says `what`.
    void expectRejected(const fs::path& file, const std::string& what) {
        LogCapture log;
        PageDataset loaded;
        // The list's path is what gets loaded even when the feature file is the damaged one, as
        // loading the list brings in the other.
        EXPECT_FALSE(loaded.load(xml().string()));
        EXPECT_TRUE(loaded.empty());
        // Stops here when nothing was logged, since front() on an empty list would be undefined.
        ASSERT_EQ(log.lines().size(), 1u) << what;
        const std::string line = log.lines().front();
        EXPECT_NE(line.find(file.string()), std::string::npos) << line;
        EXPECT_NE(line.find(what), std::string::npos) << line;
    }

    fs::path folder_;
    std::string base_;
};

TEST_F(DatasetFiles, SavedDatasetLoadsBackUnchanged) {
    PageDataset loaded;
    ASSERT_TRUE(loaded.load(base_)); // the extension may be left out
    const PageDataset& saved = smallDataset();
    ASSERT_EQ(loaded.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        const PageTarget& a = saved.targets()[i];
        const PageTarget& b = loaded.targets()[i];
        EXPECT_EQ(a.name, b.name);
        // Sizes are compared exactly, so a width such as 0.297 must survive being written and read
        // to the last bit.
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.imageSize, b.imageSize);
        EXPECT_EQ(a.points, b.points);
        EXPECT_EQ(a.octaves, b.octaves);
        EXPECT_EQ(a.angles, b.angles);
        EXPECT_EQ(a.views, b.views);
        EXPECT_EQ(a.viewPasses, b.viewPasses);
        // Must hold before the loop, which indexes both lists by the length of the first.
        ASSERT_EQ(a.viewMaps.size(), b.viewMaps.size());
        for (size_t v = 0; v < a.viewMaps.size(); ++v)
            EXPECT_EQ(a.viewMaps[v], b.viewMaps[v]);
        // An L1 norm sums the absolute differences, so exactly zero means that every element is
        // equal.
        EXPECT_EQ(cv::norm(a.descriptors, b.descriptors, cv::NORM_L1), 0.0);
        EXPECT_EQ(cv::norm(a.reference, b.reference, cv::NORM_L1), 0.0);
    }
    // The ampersand is escaped in the list, so finding this name shows that it was also turned
    // back on reading.
    EXPECT_EQ(loaded.indexOf("page & one"), 1);
    EXPECT_EQ(loaded.indexOf("missing"), -1);
    // no temporary files left behind
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
}

TEST_F(DatasetFiles, DefaultSizeIsThePicturesPixelSize) {
    const auto target = DatasetBuilder().measure("x", artest::makeLinePage(5, 400));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->width, 400.0f);
    EXPECT_EQ(target->height, float(target->imageSize.height));
}

TEST_F(DatasetFiles, BrokenFeatureFilesAreRejectedWithTheirFault) {
    const std::vector<uint8_t> good = readBytes(dat());
    struct Case {
        const char* fault;
        // Takes the bytes by value, so each case damages its own copy and no fault carries over to
        // the next.
        std::function<std::vector<uint8_t>(std::vector<uint8_t>)> damage;
        const char* what;
    };
    const std::vector<Case> cases = {
        {"cut in half",
         [](auto b) {
             b.resize(b.size() / 2);
             return b;
         },
         "truncated"},
        {"cut inside the header",
         [](auto b) {
             // Twelve bytes keep the magic and the version at byte 8 but end before the 32-byte
             // header does.
             b.resize(12);
             return b;
         },
         "truncated"},
        {"cut inside the magic",
         [](auto b) {
             // A correct but incomplete start counts as truncated, while an empty file or a
             // foreign start is no feature file at all.
             b.resize(5);
             return b;
         },
         "truncated"},
        {"empty", [](auto) { return std::vector<uint8_t>{}; }, "not a page feature file"},
        {"a PNG",
         [](auto) {
             return std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
         },
         "not a page feature file"},
        {"a newer version",
         [](auto b) {
             // Byte 8 begins the version. The checksum is not renewed, so the expected message
             // also requires the version to be judged before the checksum.
             b[8] = 3;
             return b;
         },
         "format version 3 is not supported"},
        {"the first version, without the second search's views",
         [](auto b) {
             b[8] = 1;
             return b;
         },
         "format version 1 is not supported"},
        {"a byte changed",
         [](auto b) {
             // Flips a single bit and keeps the length, which leaves the checksum to notice it.
             b[b.size() / 3] ^= 0x40;
             return b;
         },
         "checksum"},
        {"bytes appended",
         [](auto b) {
             b.insert(b.end(), 16, 0);
             return b;
         },
         "wrong length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        writeBytes(dat(), c.damage(good));
        expectRejected(dat(), c.what);
    }
}

TEST_F(DatasetFiles, BrokenOrMismatchingListsAreRejectedWithTheirFault) {
    const std::string good = readText(xml());
    struct Case {
        const char* fault;
        std::function<void(std::string&)> damage;
        const char* what;
    };
    const std::vector<Case> cases = {
        {"newer version", [](std::string& t) { replace(t, "version=\"1\">", "version=\"9\">"); },
         "format version 9"},
        {"no version", [](std::string& t) { replace(t, " version=\"1\">", ">"); },
         "no format version"},
        {"other root", [](std::string& t) { replace(t, "<PageDataset", "<Pictures"); },
         "not a page dataset"},
        {"cut short", [](std::string& t) { t.resize(t.find("</PageDataset>")); }, "never closed"},
        {"unterminated tag", [](std::string& t) { t.resize(t.find("height")); }, "unterminated"},
        {"no width", [](std::string& t) { replace(t, "width=\"2000\"", ""); }, "no valid width"},
        {"negative height", [](std::string& t) { replace(t, "height=\"1351\"", "height=\"-1\""); },
         "no valid width"},
        {"name twice", [](std::string& t) { replace(t, "name=\"page &amp; one\"", "name=\"0\""); },
         "appears twice"},
        {"other name", [](std::string& t) { replace(t, "name=\"0\"", "name=\"7\""); },
         "is \"0\" there but \"7\""},
        {"other size", [](std::string& t) { replace(t, "width=\"2000\"", "width=\"1000\""); },
         "size differs"},
        {"a target less",
         [](std::string& t) {
             // Erases from the first target's tag up to the second's, so the list keeps one target
             // while the feature file still has two.
             const size_t a = t.find("<ImageTarget"), b = t.find("<ImageTarget", a + 1);
             t.erase(a, b - a);
         },
         "holds 2 targets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        std::string text = good;
        c.damage(text);
        writeText(xml(), text);
        // Faults that show only when the two files are compared are told against the feature file,
        // the others against the list. So "holds 2 targets" must name the .dat and "never closed"
        // the .xml.
        const bool mismatch = std::string(c.what).find("there but") != std::string::npos ||
                              std::string(c.what).find("size differs") != std::string::npos ||
                              std::string(c.what).find("holds") != std::string::npos;
        expectRejected(mismatch ? dat() : xml(), c.what);
    }
}

TEST_F(DatasetFiles, MissingFilesAreNamed) {
    // With only the features gone the list still reads and the .dat is named; once both are gone
    // the .xml is named, as it is read first.
    fs::remove(dat());
    expectRejected(dat(), "cannot be read");
    fs::remove(xml());
    expectRejected(xml(), "cannot be read");
}

// A folder once aborted the reader, /dev/zero took all memory and a FIFO blocked it forever.
TEST_F(DatasetFiles, OnlyRegularFilesAreRead) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* said;
    };
    const Case cases[] = {
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "is a folder"},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        for (const fs::path& file : {dat(), xml()}) {
            // Saved anew on each round, because the round before removed one file of the pair.
            ASSERT_TRUE(smallDataset().save(base_ + ".xml"));
            // The path must be free, as mkfifo and create_symlink fail on an existing name.
            fs::remove(file);
            c.make(file);
            expectRejected(file, c.said);
            // Clears folder, FIFO or link before the next save; for a link it removes the link
            // itself and not the device.
            fs::remove_all(file);
        }
    }
}

// The feature file stays as saved, so the list must still match it: "&#48;" has to be read as "0",
// and the target inside Notes must be skipped or there would be three against two.
TEST_F(DatasetFiles, ListsAreReadAsXmlNotAsALayout) {
    // attributes in any order, either quotes, references, comments, unknown elements
    writeText(xml(), "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n"
                     "<PageDataset version='1'><Notes><ImageTarget name=\"ignored\"/></Notes>\n"
                     "  <ImageTarget height=\"1351\" width='2000' name=\"&#48;\"></ImageTarget>\n"
                     "  <ImageTarget name='page &amp; one' width='0.297' height='0.21'/>\n"
                     "</PageDataset>\n<!-- end -->\n");
    PageDataset loaded;
    EXPECT_TRUE(loaded.load(xml().string()));
}

// What surrounds the page list, or repeats inside it, makes it no page list.
TEST(DatasetXml, TextAroundOrRepeatsInsideTheListAreRefused) {
    const std::string target = "<ImageTarget name='a' width='1' height='1'/>";
    const std::string list = "<PageDataset version='1'>" + target + "</PageDataset>";
    const struct {
        std::string text;
        const char* said;
    } cases[] = {
        {"", "empty file"},
        {" \n<!-- only a note -->\n", "empty file"},
        {"junk" + list, "text outside of any element"},
        {list + "junk", "content after </PageDataset>"},
        {list + "<PageDataset version='1'/>", "content after </PageDataset>"},
        {"<PageDataset version='1' version='1'/>", "attribute version appears twice"},
        {"<PageDataset version='1'><ImageTarget name='a' name='b' width='1' height='1'/>"
         "</PageDataset>",
         "attribute name appears twice"},
        {"<PageDataset version='1'>\n" + target + "</Other>", "line 2: unexpected </Other>"},
        {"<PageDataset version='1'>\n<!-- cut", "unterminated comment"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<dataset::XmlTarget> targets;
        std::string error;
        EXPECT_FALSE(dataset::parseXml(c.text, targets, error));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

// Files a fuzzer might produce: cut anywhere, any byte changed, or crafted with a valid
// checksum around absurd counts. All are turned down, none crashes or allocates wildly.
TEST_F(DatasetFiles, NoDamagedFeatureFileIsAccepted) {
    LogCapture quiet;
    const std::vector<uint8_t> good = readBytes(dat());
    std::vector<PageTarget> targets;
    std::string error;
    // Tries every length up to 64, which covers the header and the first fields, then strides of
    // 997: 64, 1061, 2058 and so on.
    for (size_t size = 0; size < good.size(); size += (size < 64 ? 1 : 997)) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE(dataset::parseDat(cut, targets, error)) << size;
    }
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> bytes = good;
        const size_t at = random() % bytes.size();
        // The mask runs from 1 to 255 and is never 0, which would leave the file intact and make
        // the expectation wrong.
        bytes[at] ^= uint8_t(1 + random() % 255);
        EXPECT_FALSE(dataset::parseDat(bytes, targets, error)) << at;
    }
    // the first target's fields start after the 32-byte header: name length, name, sizes...
    const size_t name = 32, pointCount = name + 2 + 1 + 16, viewCount = pointCount + 4;
    // Renews the checksum, kept in the last four bytes and taken over all before them, so that a
    // crafted fault gets past it and has to be caught by the checks on the fields.
    auto resealed = [&](std::function<void(std::vector<uint8_t>&)> craft) {
        std::vector<uint8_t> bytes = good;
        craft(bytes);
        const uint32_t crc = dataset::crc32(bytes.data(), bytes.size() - 4);
        std::memcpy(bytes.data() + bytes.size() - 4, &crc, 4);
        return bytes;
    };
    // The control case: an unaltered file must pass after resealing, or the refusals below could
    // come from a wrong checksum.
    ASSERT_TRUE(dataset::parseDat(resealed([](auto&) {}), targets, error)) << error;
    // With the name "0" the point count lies at 32 + 2 + 1 + 16 = 51, the view count at 55 and the
    // first view's search number at 72. Four 0xff bytes make the largest 32-bit count, or, read as
    // a float, a NaN.
    const std::vector<std::pair<const char*, std::function<void(std::vector<uint8_t>&)>>> crafted =
        {
            {"huge point count", [&](auto& b) { std::memset(&b[pointCount], 0xff, 4); }},
            {"empty name", [&](auto& b) { b[name] = 0, b[name + 1] = 0; }},
            {"no views", [&](auto& b) { b[viewCount] = 0; }},
            {"a view of a third search", [&](auto& b) { b[viewCount + 1 + 16] = 2; }},
            {"too many targets", [&](auto& b) { std::memset(&b[12], 0x7f, 4); }},
            {"a width that is not a number", [&](auto& b) { std::memset(&b[name + 3], 0xff, 4); }},
        };
    for (const auto& [fault, craft] : crafted)
        EXPECT_FALSE(dataset::parseDat(resealed(craft), targets, error)) << fault;
}

} // namespace
} // namespace bv
