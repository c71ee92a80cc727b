// Every shipped stage can be cleared by steering the joystick as a child would: the finger on
// the ring pushes toward the nearest closed chest until every chest is open. Prints how long each
// stage takes at the dinosaur's walking speed.

#include <cstdio>

#include "app/stage/GameManager.h"
#include "app/stage/TreasureChestEvent.h"
#include "engine/core/Prefs.h"
#include "engine/ui/FixedJoystick.h"
#include "tests/stage/StageFixture.h"

using namespace brimvale;

namespace bvtest {
namespace {

class ClearEveryStage : public StageFixture {
protected:
    // seconds of play until the stage is cleared, or -1 when it is not within the limit
    float play(int stage, float limitSeconds) {
        openStage(stage);
        auto* manager = object("Manager")->getComponent<GameManager>();
        bv::GameObject* carrier = object("DinoDummy");
        bv::GameObject* ring = object("Canvas/Fixed Joystick");
        auto chests = object("Items/Items_" + std::string(1, char('A' + stage)))
                          ->getComponentsInChildren<TreasureChestEvent>();
        bv::Rect r = ring->getComponent<bv::UIRect>()->screenRect();
        bv::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        float radius = r.width / 2;
        bv::Input::injectTouchDown(0, centre);
        frames(1);
        int frame = 0;
        const int limit = static_cast<int>(limitSeconds * 60);
        while (!manager->cleared() && frame < limit) {
            // the nearest chest still closed
            TreasureChestEvent* goal = nullptr;
            float best = 1e9f;
            for (auto* c : chests) {
                float d = bv::distance(c->transform().position(), carrier->transform().position());
                if (!c->isOpen() && d < best)
                    best = d, goal = c;
            }
            if (!goal)
                break;
            bv::Vec3 local =
                carrier->transform().inverseTransformPoint(goal->transform().position());
            bv::Vec2 push{-local.x, -local.z};
            float len = std::sqrt(push.x * push.x + push.y * push.y);
            if (len > 1e-4f)
                push = {push.x / len, push.y / len};
            bv::Input::injectTouchMove(0, centre + bv::Vec2{push.x * radius, push.y * radius});
            frames(1);
            ++frame;
        }
        bv::Input::injectTouchUp(0);
        frames(1);
        return manager->cleared() ? frame / 60.0f : -1;
    }
};

TEST_F(ClearEveryStage, EveryLayoutIsClearedByTheJoystickInAChildsTime) {
    float total = 0, longest = 0;
    for (int stage = 0; stage < 26; ++stage) {
        bv::Prefs::setInt("stage", stage);
        float t = play(stage, 120);
        std::printf("stage %c cleared in %.1f s\n", 'A' + stage, t);
        EXPECT_GT(t, 0) << "stage " << char('A' + stage) << " was not cleared";
        EXPECT_EQ(bv::Prefs::getInt("stage", 0), stage + 1);
        total += t;
        longest = std::max(longest, t);
        if (stage == 0)
            EXPECT_LT(t, 15) << "the first stage is quick";
    }
    std::printf("all 26 stages: %.0f s of walking, the longest %.1f s\n", total, longest);
    EXPECT_LT(longest, 90) << "no stage asks a child to walk for more than a minute and a half";
}

} // namespace
} // namespace bvtest
