// The named click events the stage scenes dispatch their buttons through.

#include "app/stage/BtnEvent.h"
#include "app/stage/BtnEventSound.h"
#include "app/stage/BtnEventUi.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "tests/stage/StageFixture.h"

using namespace brimvale;

namespace bvtest {
namespace {

// Clicks the stage scenes' buttons in an otherwise empty scene and checks what each click sets
// off: an object name or a letter number sent to subscribers, or a sound on the object's
// AudioSource. Subscriptions go through static calls and so belong to no scene or fixture. The
// fixture therefore keeps the id of every handler that listen adds, for TearDown to remove.
// Handlers append "who:name" to heard, so one comparison shows who was called, with what and in
// which order.
class StageButtons : public StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        engine->scenes().createScene("Buttons");
    }
    void TearDown() override {
        // The handlers capture this fixture, so they have to be gone before it is destroyed; one
        // left subscribed would write into a dead heard on a later click.
        for (auto id : subscriptions)
            BtnEvent::Unsubscribe(id);
        StageFixture::TearDown();
    }
    std::vector<std::string> heard;
    std::vector<int> subscriptions;
    void listen(const std::string& who) {
        subscriptions.push_back(BtnEvent::Subscribe(
            [this, who](const std::string& name) { heard.push_back(who + ":" + name); }));
    }
};

TEST_F(StageButtons, FlagsDecideBetweenTheEventTheSoundAndNothing) {
    listen("first");
    listen("second");
    struct Case {
        bool btnActive, audioBtn;
        std::vector<std::string> heard;
        bool plays;
    };
    const Case cases[] = {
        {false, false, {"first:Stage_A", "second:Stage_A"}, false}, // in subscription order
        {true, false, {}, false},                                   // a locked button
        {false, true, {}, true},                                    // a sound button
        {true, true, {}, true},                                     // the sound wins
    };
    for (const Case& c : cases) {
        bv::GameObject* obj = bv::GameObject::create("Stage_A");
        auto* source = obj->addComponent<bv::AudioSource>();
        source->setClip(bv::Resources::load<bv::AudioClip>("Effects/ButtonClick"));
        auto* button = obj->addComponent<BtnEvent>();
        button->btnActive = c.btnActive;
        button->audioBtn = c.audioBtn;
        // Both subscribers stay on through all four cases, so without this the two entries of the
        // first case would still be there when the second expects none.
        heard.clear();
        button->Click();
        EXPECT_EQ(heard, c.heard) << c.btnActive << c.audioBtn;
        EXPECT_EQ(source->isPlaying(), c.plays) << c.btnActive << c.audioBtn;
        bv::GameObject::destroy(obj);
        frames(1);
    }
}

TEST_F(StageButtons, UnsubscribedHandlersHearNothingAndNoSubscriberIsFine) {
    bv::GameObject* obj = bv::GameObject::create("Back");
    auto* button = obj->addComponent<BtnEvent>();
    button->Click(); // nobody listens
    listen("gone");
    BtnEvent::Unsubscribe(subscriptions.back());
    // The id is already unsubscribed, so it leaves the list too and TearDown does not remove it a
    // second time.
    subscriptions.pop_back();
    button->Click();
    EXPECT_TRUE(heard.empty());
}

TEST_F(StageButtons, IconClickRaisesItsLetterWhateverItShows) {
    std::vector<int> letters;
    auto id = BtnEventUi::Subscribe([&](int l) { letters.push_back(l); });
    bv::GameObject* obj = bv::GameObject::create("Icon");
    auto* icon = obj->addComponent<BtnEventUi>();
    icon->alphabetInt = 7;
    icon->Click();
    icon->Click();
    // The handler holds a reference to the local letters and must not outlive this test. Three
    // clicks with the last one after this line give two sevens.
    BtnEventUi::Unsubscribe(id);
    icon->Click();
    EXPECT_EQ(letters, (std::vector<int>{7, 7}));
}

TEST_F(StageButtons, SoundButtonPlaysTheSoundNamedAfterItsObjectOrQuietlyNothing) {
    bv::LogCapture log;
    bv::GameObject* named = bv::GameObject::create("Effects/Coin");
    // Hidden while the component is added, so that showing the object is what starts the sound;
    // AudioPlay is not called in this half.
    named->setActive(false);
    named->addComponent<BtnEventSound>();
    named->setActive(true); // shown: plays, adding its own source
    auto* source = named->getComponent<bv::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isPlaying());
    ASSERT_NE(source->clip(), nullptr);

    bv::GameObject* unnamed = bv::GameObject::create("NoSuchSound");
    unnamed->addComponent<BtnEventSound>()->AudioPlay();
    // A name without a sound still gets a source, left with a null clip and not playing, and the
    // miss writes no log line.
    auto* quiet = unnamed->getComponent<bv::AudioSource>();
    EXPECT_EQ(quiet->clip(), nullptr);
    EXPECT_FALSE(quiet->isPlaying());
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

} // namespace
} // namespace bvtest
