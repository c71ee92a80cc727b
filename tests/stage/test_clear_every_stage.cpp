// Every shipped stage can be cleared by steering the joystick as a child would: the finger on
// the ring pushes toward the nearest closed chest until every chest is open. Prints how long each
// stage takes at the dinosaur's walking speed.

#include <cstdio>

#include "app/stage/GameManager.h"
#include "engine/core/Prefs.h"
#include "tests/stage/StageFixture.h"

using namespace brimvale;

namespace bvtest {
namespace {

class ClearEveryStage : public StageFixture {
protected:
    float play(int stage, float limitSeconds) {
        openStage(stage);
        return steerToEveryChest(stage, limitSeconds);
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
        if (stage == 0) {
            EXPECT_LT(t, 15) << "the first stage is quick";
        }
    }
    std::printf("all 26 stages: %.0f s of walking, the longest %.1f s\n", total, longest);
    EXPECT_LT(longest, 90) << "no stage asks a child to walk for more than a minute and a half";
}

} // namespace
} // namespace bvtest
