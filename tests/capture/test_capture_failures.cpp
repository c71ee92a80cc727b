// What the outside world can get wrong around a capture: a save that cannot be written, and a
// recognised target that is not a dinosaur page.

#include "tests/capture/CaptureFixture.h"

#include <fstream>

#include "app/capture/PageTargetHandler.h"
#include "app/frame/PublicDataLoad.h"
#include "app/frame/PublicValue.h"

namespace bvtest {
namespace {

using brimvale::Brimvale;

// The desk is swapped from BGR to RGB because it is combined with a page that is already RGB.
CameraPicture pageElevenPicture() {
    cv::Mat desk = bv::artest::makeDesk({640, 480}, 4);
    cv::cvtColor(desk, desk, cv::COLOR_BGR2RGB);
    return photograph(bv::artest::colorIn(pagesRgb()[11], 9, 40), desk, CameraView{}, 5);
}

// A file that cannot be opened yields an empty vector, so comparing it with non-empty expected
// bytes fails instead of passing by accident.
std::vector<char> bytesOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(ArScene, UnwritableFileIsLoggedAndTheDinosaurComesBack) {
    // a folder where the file should go: it cannot be replaced
    std::filesystem::create_directories(dir / "dino_11.png");
    ASSERT_NE(show(pageElevenPicture()), nullptr);
    bv::LogCapture log;
    ASSERT_TRUE(runner().capture());
    EXPECT_TRUE(log.containsSubstring("Coloring of dinosaur 11 not saved to"));
    const Brimvale::Outcome& o = brimvale().lastOutcome();
    // Grabbing and saving are reported apart: the screen was cut out even though no file came of
    // it.
    EXPECT_TRUE(o.grabbed);
    EXPECT_FALSE(o.saved);
    EXPECT_TRUE(brimvale()._Objects[11]->activeSelf());
    EXPECT_EQ(brimvale::PublicValue::GetOnDinos(11), 1) << "owned whatever happens to the save";
    // The new bytes go to a .part file beside the target first, so a failed replacement must also
    // clear that away.
    EXPECT_FALSE(std::filesystem::exists(dir / "dino_11.png.part"));
}

TEST_F(ArScene, FullDiskKeepsTheEarlierColoring) {
    const std::vector<char> earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    {
        // The inner block closes the stream, so the old bytes are on disk before the capture
        // starts.
        std::ofstream out(dir / "dino_11.png", std::ios::binary);
        out.write(earlier.data(), std::streamsize(earlier.size()));
    }
    // every byte written to the new file lands on a full disk
    std::filesystem::create_symlink("/dev/full", dir / "dino_11.png.part");
    ASSERT_NE(show(pageElevenPicture()), nullptr);
    bv::LogCapture log;
    ASSERT_TRUE(runner().capture());
    EXPECT_TRUE(log.containsSubstring("Coloring of dinosaur 11 not saved to"));
    EXPECT_FALSE(brimvale().lastOutcome().saved);
    EXPECT_TRUE(brimvale()._Objects[11]->activeSelf());
    // The content is compared because a truncated or half-replaced file would still exist.
    EXPECT_EQ(bytesOf(dir / "dino_11.png"), earlier);
}

// A target handler on its own, without the tracker: the engine plays the tracker's calls.
class TargetNames : public ::testing::Test {
protected:
    void SetUp() override {
        brimvale::resetAppState();
        engine_ = std::make_unique<bv::Engine>();
        engine_->scenes().createScene("Test");
        auto* b = bv::GameObject::create("Brimvale");
        brimvale_ = b->addComponent<Brimvale>();
        // 4 is the index of none of the accepted names (0, 19, 7), so finding it afterwards means
        // that nothing was selected.
        brimvale_->_TargetIndex = 4;
        brimvale::PublicDataLoad::dinoNum = 4;
    }
    bv::ImageTargetBehaviour* target(const std::string& name) {
        auto* obj = bv::GameObject::create(name);
        bv::GameObject::create("Dino", &obj->transform());
        auto* t = obj->addComponent<bv::ImageTargetBehaviour>();
        t->targetName = name;
        obj->addComponent<brimvale::PageTargetHandler>()->brimvale = brimvale_;
        bv::LogCapture quiet; // no tracker runs: the load says so
        // One frame lets the new handler start; the test relies on the child being hidden by then.
        engine_->step();
        return t;
    }
    std::unique_ptr<bv::Engine> engine_;
    Brimvale* brimvale_ = nullptr;
};

TEST_F(TargetNames, OnlyDinoIndexesSelectADinosaur) {
    // 19 and 20 sit on either side of the upper limit. "7x" and " 3" would pass a lenient parser
    // that stops at the first bad character or skips leading blanks, and 99999999999 does not fit
    // a 32-bit int.
    struct Case {
        const char* name;
        int index; // -1: ignored
    } cases[] = {{"0", 0},    {"19", 19}, {"7", 7}, {"20", -1}, {"-1", -1},
                 {"abc", -1}, {"7x", -1}, {"", -1}, {" 3", -1}, {"99999999999", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("target \"") + c.name + "\"");
        // Both values are set back each round: without this, "20" would find the 7 left by the
        // case before it and not the expected 4.
        brimvale_->_TargetIndex = 4;
        brimvale::PublicDataLoad::dinoNum = 4;
        bv::ImageTargetBehaviour* t = target(c.name);
        // An active child gives null here, so the assertion below doubles as the check that it
        // starts hidden.
        bv::GameObject* child = t->transform().child(0)->gameObject().activeSelf()
                                    ? nullptr
                                    : &t->transform().child(0)->gameObject();
        ASSERT_NE(child, nullptr) << "hidden at start";
        bv::LogCapture log;
        t->notifyFound();
        EXPECT_TRUE(log.contains(std::string("Trackable ") + c.name + " found"));
        EXPECT_TRUE(child->activeSelf());
        EXPECT_EQ(brimvale_->_TargetIndex, c.index < 0 ? 4 : c.index);
        EXPECT_EQ(brimvale::PublicDataLoad::dinoNum, c.index < 0 ? 4 : c.index);
        // Comparing the two booleans checks both directions: ignored names are logged as such, and
        // accepted ones are not.
        EXPECT_EQ(log.containsSubstring("is not a dinosaur page"), c.index < 0);
        t->notifyLost();
        EXPECT_FALSE(child->activeSelf());
        EXPECT_FALSE(t->gameObject().activeSelf());
        EXPECT_EQ(brimvale_->_TargetIndex, c.index < 0 ? 4 : c.index) << "losing keeps the index";
    }
}

} // namespace
} // namespace bvtest
