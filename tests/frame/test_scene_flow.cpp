/*
 * Drives the app's start and loading scenes frame by frame in a headless engine and checks which
 * scenes are open, for how long the loading screen stays and what its caption says. A test sets a
 * scene number, opens 04_Loading and steps until LoadingRoot can no longer be found. Frames stand
 * for time at 60 per second, so waits are checked by counting steps. Object pointers are valid
 * only while their scene is open, which is why the helpers look objects up by name each time.
 */
#include <gtest/gtest.h>

#include "app/frame/PublicValue.h"
#include "app/frame/ScenesManager.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Label.h"
#include "tests/frame/FrameFixture.h"

using namespace brimvale;

namespace {

class SceneFlowTest : public bvtest::FrameFixture {
protected:
    std::unique_ptr<bv::Engine> engine;

    void SetUp() override {
        FrameFixture::SetUp();
        engine = std::make_unique<bv::Engine>();
        installSubsystems(*engine, Options{.headless = true, .allowNoRender = true});
        bv::SceneLoader::install();
    }
    void TearDown() override {
        // The engine goes first, while the preference store is still open; the base class closes
        // it.
        engine.reset();
        FrameFixture::TearDown();
    }
    bool open(const std::string& name) { return engine->scenes().sceneByName(name) != nullptr; }
    // frames until the loading screen is gone (its root removed), or -1
    int framesUntilLoadingScreenGone(int limit) {
        for (int f = 1; f <= limit; ++f) {
            engine->step();
            if (!bv::GameObject::find("LoadingRoot"))
                return f;
        }
        return -1;
    }
    void passThroughLoading(int sceneNumber) {
        // The number must be set before the loading scene opens because it picks the target: 0
        // leads to 01_Main, 2 to 03_World and 5 to 07_Hologram.
        PublicValue::SetSceneNumber(sceneNumber);
        engine->scenes().loadScene("04_Loading");
        // This step is not part of the count that framesUntilLoadingScreenGone returns afterwards.
        engine->step();
    }
    std::string caption() {
        bv::GameObject* g = bv::GameObject::find("LoadingRoot/Canvas/Loading");
        return g ? g->getComponent<bv::Label>()->text : "";
    }
};

} // namespace

TEST_F(SceneFlowTest, StartSceneOpensMainMenuAfterOneAndAHalfSeconds) {
    engine->scenes().loadScene("00_Init");
    engine->step();
    ASSERT_TRUE(open("00_Init"));
    engine->run(88); // 89/60 s
    EXPECT_TRUE(open("00_Init"));
    EXPECT_FALSE(open("01_Main"));
    // 92 frames in all, or 1.53 s, which is past the 1.5 s wait.
    engine->run(3);
    EXPECT_TRUE(open("01_Main"));
    EXPECT_FALSE(open("00_Init"));
    EXPECT_NE(bv::GameObject::find("PublicDataLoad"), nullptr) << "the loader survived";
}

TEST_F(SceneFlowTest, LoadingCaptionInTheCaptionLanguageWithCyclingDots) {
    struct Case {
        int multiText;
        std::string word;
    };
    for (const Case& c :
         {Case{1, "로딩중"}, Case{7, "กำลังโหลด"}, Case{2, "Loading"}, Case{0, "Loading"}}) {
        PublicValue::MultiText = c.multiText;
        passThroughLoading(2); // the world keeps the screen long enough to watch
        std::vector<std::string> seen;
        for (int i = 0; i < 48; ++i) {
            engine->step();
            // Only changes are recorded, so the list holds successive captions however many frames
            // each one lasted.
            if (seen.empty() || seen.back() != caption())
                seen.push_back(caption());
        }
        ASSERT_GE(seen.size(), 4u) << c.word;
        if (c.multiText == 1 && bv::RenderSystem::current()) // for people to look at
            bv::RenderSystem::current()->saveScreenshot(BRIMVALE_BINARY_DIR "/loading_korean.png");
        for (size_t i = 0; i + 1 < seen.size(); ++i) {
            const std::string& s = seen[i];
            // rfind with position 0 matches only at the start, so this is a prefix test.
            ASSERT_EQ(s.rfind(c.word, 0), 0u) << s;
            std::string dots = s.substr(c.word.size());
            std::string next = seen[i + 1].substr(c.word.size());
            // One dot leads to two, two to three, and three back to one. The bare word may also be
            // followed only by one dot.
            EXPECT_EQ(next, dots == "." ? ".." : dots == ".." ? "..." : ".") << c.word;
        }
    }
}

TEST_F(SceneFlowTest, WorldKeepsTheLoadingScreenOneAndAHalfSecondsLonger) {
    passThroughLoading(0);
    int toMenu = framesUntilLoadingScreenGone(400);
    ASSERT_GT(toMenu, 0);
    EXPECT_TRUE(open("01_Main"));
    EXPECT_TRUE(open("04_Loading")) << "the loading scene stays open beside its target";

    passThroughLoading(2);
    int toWorld = framesUntilLoadingScreenGone(400);
    ASSERT_GT(toWorld, 0);
    EXPECT_TRUE(open("03_World"));
    EXPECT_FALSE(open("01_Main")) << "the single opening closed the earlier scenes";
    // 1.5 s at 60 frames a second is 90 frames, with two frames of leeway. Both counts start after
    // the same single step, so that step cancels out.
    EXPECT_NEAR(toWorld - toMenu, 90, 2);
}

// Once its screen is removed the controller goes on running every frame: it must not touch the
// label that went with the screen (it once wrote into the freed label each frame).
TEST_F(SceneFlowTest, CaptionStopsWithItsRemovedScreen) {
    passThroughLoading(0);
    ScenesManager* manager = nullptr;
    // The component is searched for in every open scene while the screen is still up, and the
    // pointer is kept because the controller outlives the screen.
    for (bv::Scene* sc : engine->scenes().scenes())
        for (auto& o : sc->objects())
            if (auto* m = o->getComponent<ScenesManager>())
                manager = m;
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(static_cast<bv::Label*>(manager->loading), nullptr);
    ASSERT_GT(framesUntilLoadingScreenGone(400), 0);
    engine->run(30);
    // Both references read as null once their targets are destroyed, and that is what the
    // controller can test before it writes.
    EXPECT_EQ(static_cast<bv::Label*>(manager->loading), nullptr);
    EXPECT_EQ(static_cast<bv::GameObject*>(manager->rootObj), nullptr);
}

TEST_F(SceneFlowTest, UnknownSceneNumberStartsNothing) {
    // Number 4 selects no scene, so after 200 frames (3.33 s) the loading screen is still up.
    passThroughLoading(4);
    engine->run(200);
    EXPECT_NE(bv::GameObject::find("LoadingRoot"), nullptr);
    EXPECT_FALSE(open("06_Stage"));
}

namespace {
struct FailingHelp : bv::Component {
    // Static, so the count lasts for the whole process and no SetUp resets it.
    static inline int calls = 0;
    void HelpStart() {
        ++calls;
        throw std::runtime_error("help is broken");
    }
};
} // namespace

TEST_F(SceneFlowTest, HelpStartFailuresDoNotStopThePass) {
    // no HelpManager at all: the placeholder menu has none
    passThroughLoading(0);
    EXPECT_GT(framesUntilLoadingScreenGone(400), 0);

    // Registered under the name HelpManager, so the loading pass reaches this throwing method when
    // it looks the component up by name.
    bv::TypeRegistry::instance()
        .add<FailingHelp>("HelpManager")
        .op("HelpStart", &FailingHelp::HelpStart);
    // It lives in the persistent scene because opening 04_Loading closes the ordinary ones.
    bv::GameObject* help =
        bv::GameObject::create("HelpManager", engine->scenes().persistentScene());
    help->addComponent<FailingHelp>();
    passThroughLoading(5);
    EXPECT_GT(framesUntilLoadingScreenGone(400), 0);
    EXPECT_EQ(FailingHelp::calls, 1);
    EXPECT_TRUE(open("07_Hologram"));
}
