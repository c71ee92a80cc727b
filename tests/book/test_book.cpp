// The page-turning book: turns clamped at both ends, the turn animated over its duration,
// several turns at once, and page pictures set by page number.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/book/Book.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture2D.h"

namespace bvtest {
namespace {

class BookTest : public ::testing::Test {
protected:
    std::unique_ptr<bv::Engine> engine; // 60 frames a second
    // The fixture holds this pointer without owning it and never deletes the book.
    bv::Book* book = nullptr;

    void SetUp() override {
        engine = std::make_unique<bv::Engine>();
        engine->scenes().createScene("Test");
        book = bv::GameObject::create("Book")->addComponent<bv::Book>();
        // The count goes in before the first step, and one step has to be enough to build the
        // leaves, since tests read leafObject(1) without stepping again.
        book->pageCount = 10;
        engine->step();
    }
    // Time passes only in whole steps, so a duration is rounded to the nearest frame: 0.25 s gives
    // 15 steps and 0.27 s gives 16 (16.2 rounded). Truncating instead could drop a frame when the
    // product lands just under a whole number.
    void seconds(float s) {
        for (int i = 0; i < int(std::lround(s * 60)); ++i)
            engine->step();
    }
    static std::shared_ptr<bv::Texture2D> texture() {
        return std::make_shared<bv::Texture2D>(8, 8);
    }
};

TEST_F(BookTest, BuildsOneLeafAPageShowingPageOne) {
    EXPECT_EQ(book->leafCount(), 10);
    EXPECT_EQ(book->currentPage(), 1);
    for (int p = 1; p <= 10; ++p) {
        ASSERT_NE(book->leafObject(p), nullptr);
        EXPECT_EQ(book->leafObject(p)->name(), "Leaf" + std::to_string(p));
        EXPECT_NE(book->leafObject(p)->getComponent<bv::MeshRenderer>(), nullptr);
    }
}

TEST_F(BookTest, TurnsAreClampedAtBothEnds) {
    book->turnBack();
    EXPECT_EQ(book->currentPage(), 1);
    EXPECT_FALSE(book->isTurning());
    for (int i = 0; i < 15; ++i)
        book->turnForward();
    // Only nine of the fifteen calls can take effect, from page 1 to page 10. That is why leaves 1
    // to 9 end at 180 degrees while leaf 10 stays at 0.
    EXPECT_EQ(book->currentPage(), 10) << "the last page stays shown";
    seconds(1.5f);
    EXPECT_FALSE(book->isTurning());
    for (int p = 1; p <= 9; ++p)
        EXPECT_FLOAT_EQ(book->leafAngle(p), 180) << p;
    EXPECT_FLOAT_EQ(book->leafAngle(10), 0);
    for (int i = 0; i < 15; ++i)
        book->turnBack();
    // No step runs between the calls and this check, so the page number has to change at the call
    // itself and not when the animation ends.
    EXPECT_EQ(book->currentPage(), 1);
}

TEST_F(BookTest, ATurnTakesHalfASecondAndCurlsOnTheWay) {
    book->turnForward();
    EXPECT_EQ(book->currentPage(), 2);
    EXPECT_TRUE(book->isTurning());
    // Fetched once and read again after stepping, so the test relies on the book bending this same
    // mesh in place rather than giving the renderer a new one.
    auto* mesh = book->leafObject(1)->getComponent<bv::MeshRenderer>()->mesh.get();
    seconds(0.25f);
    // At an even pace a 30-frame turn moves 6 degrees a frame, so a tolerance of 10 allows for one
    // frame either way around the 15th.
    EXPECT_NEAR(book->leafAngle(1), 90, 10) << "half way";
    // mid-turn the free edge lags behind the spine side, so the leaf is bent
    const auto& pos = mesh->positions();
    // The indices depend on the order in which the leaf's vertices are laid out from spine to free
    // edge; a different grid in the mesh needs different indices here.
    bv::Vec3 spine = pos[2], middle = pos[16], edge = pos[32];
    // Slopes of the inner and outer half of the leaf, seen in the x-y plane. A flat leaf gives
    // equal slopes at any turn angle, so a gap above 0.1 radian (about 6 degrees) shows a real
    // bend.
    float a1 = std::atan2(middle.y - spine.y, middle.x - spine.x);
    float a2 = std::atan2(edge.y - middle.y, edge.x - middle.x);
    EXPECT_GT(std::fabs(a1 - a2), 0.1f);
    // Sixteen more frames make 31 in all, one past the 30 of a half-second turn.
    seconds(0.27f);
    EXPECT_FALSE(book->isTurning());
    EXPECT_FLOAT_EQ(book->leafAngle(1), 180);
    EXPECT_LT(mesh->bounds().max().x, 0.01f) << "lying on the left";
}

TEST_F(BookTest, TwoTurnsInOneFrameBothRun) {
    book->turnForward();
    book->turnForward();
    EXPECT_EQ(book->currentPage(), 3);
    // 36 frames are enough for one turn of 30 but not for two in a row (60), so both leaves can
    // only be down if the turns overlap.
    seconds(0.6f);
    EXPECT_FLOAT_EQ(book->leafAngle(1), 180);
    EXPECT_FLOAT_EQ(book->leafAngle(2), 180);
    // Going from page 3 to 7 turns leaves 3 to 6; leaf 7 carries the page now shown and must stay
    // flat.
    book->turnToPage(7);
    EXPECT_EQ(book->currentPage(), 7);
    seconds(2);
    EXPECT_FLOAT_EQ(book->leafAngle(6), 180);
    EXPECT_FLOAT_EQ(book->leafAngle(7), 0);
}

TEST_F(BookTest, PagePicturesBySideAndNumber) {
    auto a = texture(), b = texture();
    EXPECT_TRUE(book->setPageTexture(a, 1));
    EXPECT_TRUE(book->setPageTexture(b, 10, false));
    EXPECT_EQ(book->pageTexture(1), a);
    EXPECT_EQ(book->pageTexture(10, false), b);
    // The picture set with false must not show up on the page's default side.
    EXPECT_EQ(book->pageTexture(10), nullptr);
    auto* r = book->leafObject(1)->getComponent<bv::MeshRenderer>();
    EXPECT_EQ(r->materials[0]->mainTexture, a);
    // Compared by pointer: with a shared material, a picture set on one leaf would appear on the
    // others too.
    EXPECT_NE(book->leafObject(2)->getComponent<bv::MeshRenderer>()->materials[0], r->materials[0])
        << "every leaf has materials of its own";

    bv::LogCapture log;
    // 0 and 11 lie just outside the valid range of 1 to 10. Page 13 goes through both calls, yet
    // its message is expected once, so only one of them may log that exact wording.
    for (int page : {0, 11, 13, -1}) {
        EXPECT_FALSE(book->setPageTexture(a, page)) << page;
        book->turnToPage(page);
    }
    EXPECT_EQ(log.count("Book Book: no page 13 ignored, the book has pages 1 to 10"), 1u);
    EXPECT_EQ(book->currentPage(), 1);
}

TEST_F(BookTest, DefaultPagesComeFromTheScene) {
    auto* other = bv::GameObject::create("Scene book")->addComponent<bv::Book>();
    auto first = texture(), second = texture();
    // Set before the step and with pageCount left alone, so the two leaves can only come from the
    // size of this list.
    other->pages = {first, second};
    engine->step();
    EXPECT_EQ(other->leafCount(), 2) << "as many pages as pictures when no count is set";
    EXPECT_EQ(other->pageTexture(1), first);
    EXPECT_EQ(other->pageTexture(2), second);
}

// A look at the book mid-turn, for the eye: build/book_turn.png.
TEST_F(BookTest, Screenshot) {
    std::unique_ptr<bv::RenderSystem> rs;
    {
        bv::LogCapture quiet;
        bv::RenderConfig rc;
        rc.width = 640;
        rc.height = 400;
        rc.headless = true;
        rs = bv::RenderSystem::create(rc);
    }
    if (!rs)
        GTEST_SKIP() << "no headless OpenGL";
    // The engine takes over ownership and rs is empty from here on, so the screenshot goes through
    // the returned pointer.
    bv::RenderSystem* render = engine->addSubsystem(std::move(rs));
    auto* camObj = bv::GameObject::create("Main Camera");
    camObj->setTag("MainCamera");
    camObj->transform().setPosition({0, 1.6f, -1.3f});
    camObj->transform().lookAt({0, 0, 0});
    auto* cam = camObj->addComponent<bv::Camera>();
    cam->clearFlags = bv::CameraClearFlags::SolidColor;
    cam->backgroundColor = {0.55f, 0.75f, 0.9f, 1};
    cam->nearClip = 0.05f;
    bv::GameObject::create("Sun")->addComponent<bv::Light>()->transform().setEulerAngles(
        {50, 20, 0});
    // Checks of 8 pixels whose green rises with the page number, from 0.36 on page 1 to 0.9 on
    // page 10, so pages can be told apart in the picture.
    for (int p = 1; p <= 10; ++p) {
        auto t = std::make_shared<bv::Texture2D>(64, 44);
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < 64; ++x)
                t->setPixel(x, y,
                            ((x / 8 + y / 8) % 2) ? bv::Color(0.9f, 0.3f + 0.06f * p, 0.2f)
                                                  : bv::Color(1, 1, 0.9f));
        t->apply();
        book->setPageTexture(t, p);
    }
    book->turnForward();
    // 12 of the 30 frames, which catches the leaf in the air.
    seconds(0.2f);
    std::string out = std::string(BRIMVALE_BINARY_DIR) + "/book_turn.png";
    EXPECT_TRUE(render->saveScreenshot(out));
}

} // namespace
} // namespace bvtest
