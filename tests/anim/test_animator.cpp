/*
 * Checks how the State parameter chooses and blends motions, and how these move the parts of a
 * model. The fixture builds a small dinosaur from named, nested objects and gives its animator no
 * controller, so these tests lean on the default one. A test sets State, steps frames, then reads
 * motion weights or the rotations of parts found by path. A new State fades in over several
 * frames, so poses are measured only after the fade. The last test feeds broken controller
 * descriptions to the parser.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

using namespace bv;

namespace {

struct AnimatorTest : ::testing::Test {
    Engine engine;
    GameObject* dino = nullptr;
    Animator* animator = nullptr;

    // Returns the new transform so that it can be the parent of the next part; `at` is relative to
    // the given parent.
    Transform* part(const char* name, Transform* parent, Vec3 at) {
        GameObject* g = GameObject::create(name, parent);
        g->transform().setLocalPosition(at);
        return &g->transform();
    }
    // a four-legged model with a three-part tail and no wings, as the model builder names parts
    void SetUp() override {
        engine.scenes().createScene("Test");
        dino = GameObject::create("grass ani- 1");
        Transform* body = part("Body", &dino->transform(), {0, 1, 0});
        Transform* neck = part("Neck", body, {0, 0.3f, 0.5f});
        Transform* head = part("Head", neck, {0, 0.4f, 0.3f});
        part("Jaw", head, {0, -0.1f, 0.2f});
        // Moving t to each new segment makes a chain, Body/Tail1/Tail2/Tail3, while the legs below
        // all hang directly on the body.
        Transform* t = body;
        for (const char* n : {"Tail1", "Tail2", "Tail3"})
            t = part(n, t, {0, 0, -0.4f});
        for (const char* n : {"LegFL", "LegFR", "LegBL", "LegBR"})
            part(n, body, {0, -0.2f, 0});
        animator = dino->addComponent<Animator>();
    }
    // The path starts below the model's root and names each parent. Parts are made without a
    // rotation, so the angle to identity tells how far a motion has turned one.
    Quat rot(const char* path) { return dino->transform().find(path)->localRotation(); }
    void seconds(float s) {
        for (int i = 0, n = static_cast<int>(s * 60 + 0.5f); i < n; ++i)
            engine.step();
    }
};

} // namespace

TEST_F(AnimatorTest, StateOneWalksTheLegsAndZeroStandsIdle) {
    animator->setFloat("State", 1);
    // Long enough for the fade to walk to finish, so the swings below are not weakened by another
    // motion.
    seconds(0.5f);
    EXPECT_NEAR(animator->motionWeight("walk"), 1, 1e-4);
    // The largest values over a cycle are kept, because at a single frame a leg may be passing
    // through its rest pose.
    float swingFL = 0, swingFR = 0, apart = 0;
    for (int i = 0; i < 54; ++i) { // one walk cycle
        engine.step();
        swingFL = std::max(swingFL, angle(rot("Body/LegFL"), Quat::identity()));
        swingFR = std::max(swingFR, angle(rot("Body/LegFR"), Quat::identity()));
        // Legs swinging together would keep this near 0. Opposite swings add up, so two of just
        // over 15 degrees come to more than 30.
        apart = std::max(apart, angle(rot("Body/LegFL"), rot("Body/LegFR")));
    }
    EXPECT_GT(swingFL, 15.0f);
    EXPECT_GT(swingFR, 15.0f);
    EXPECT_GT(apart, 30.0f) << "front legs step in turn";

    animator->setFloat("State", 0);
    seconds(1);
    EXPECT_NEAR(animator->motionWeight("idle"), 1, 1e-4);
    for (int i = 0; i < 30; ++i) {
        engine.step();
        EXPECT_LT(angle(rot("Body/LegFL"), Quat::identity()), 0.01f) << "idle legs stand still";
    }
    // Breathing shows as a change in the body's scale, measured as the distance from one on all
    // axes.
    float breath = 0;
    for (int i = 0; i < 180; ++i) { // one idle cycle
        engine.step();
        breath =
            std::max(breath, distance(dino->transform().find("Body")->localScale(), Vec3::one()));
    }
    EXPECT_GT(breath, 0.01f) << "breathing";
}

TEST_F(AnimatorTest, EatingLowersTheHeadAndFightingShakesIt) {
    animator->setFloat("State", 0.5f);
    seconds(1);
    // The neck's world rotation applied to forward: a y below -0.4 means it points more than about
    // 23 degrees downwards.
    Vec3 headFwd = dino->transform().find("Body/Neck")->rotation() * Vec3::forward();
    EXPECT_LT(headFwd.y, -0.4f) << "neck pitched down to the food";
    animator->setFloat("State", 0.75f);
    seconds(1);
    float yaw = 0;
    for (int i = 0; i < 36; ++i) {
        engine.step();
        Vec3 f = dino->transform().find("Body/Neck")->rotation() * Vec3::forward();
        // The heading about the vertical is 0 when the neck points straight ahead; the absolute
        // value lets a shake to either side count.
        yaw = std::max(yaw, std::fabs(std::atan2(f.x, f.z)) * Rad2Deg);
    }
    EXPECT_GT(yaw, 10.0f);
}

TEST_F(AnimatorTest, StateValuesMapToSensibleWeights) {
    auto c = AnimatorController::fallback();
    ASSERT_TRUE(c);
    // Stops here when no motions were read, since the loop below uses motion indices to look into
    // the weights.
    ASSERT_FALSE(c->motions().empty()) << "the content's default controller was not read";
    // A state on a threshold gives its motion full weight, and one between two thresholds shares
    // it: 0.25 lies midway between idle at 0 and eat at 0.5, so each gets 0.5. States beyond the
    // ends, -1 and 2.5, hold the first or last motion.
    struct Case {
        float state;
        const char* motion;
        float weight;
    } cases[] = {
        {0, "idle", 1},       {0.5f, "eat", 1},      {0.75f, "fight", 1},  {1, "walk", 1},
        {1.5f, "run", 1},     {2.5f, "run", 1},      {-1, "idle", 1},      {0.25f, "idle", 0.5f},
        {0.25f, "eat", 0.5f}, {1.25f, "walk", 0.5f}, {1.25f, "run", 0.5f},
    };
    std::vector<float> w;
    for (const Case& k : cases) {
        c->weightsFor(k.state, w);
        EXPECT_NEAR(w[c->motionIndex(k.motion)], k.weight, 1e-5) << k.state << " " << k.motion;
        // The sum shows that motions not named in a case add no weight of their own.
        float sum = 0;
        for (float x : w)
            sum += x;
        EXPECT_NEAR(sum, 1, 1e-5);
    }
}

TEST_F(AnimatorTest, ChangesCrossfadeInsteadOfJumping) {
    animator->setFloat("State", 0);
    seconds(0.5f);
    animator->setFloat("State", 1);
    // After one frame walk has begun but is still under 0.2; 18 frames later the fade must be
    // complete.
    engine.step();
    float w = animator->motionWeight("walk");
    EXPECT_GT(w, 0.0f);
    EXPECT_LT(w, 0.2f);
    seconds(0.3f);
    EXPECT_NEAR(animator->motionWeight("walk"), 1, 1e-4);
}

TEST_F(AnimatorTest, TailSwaysAsARunAndMissingPartsAreSkipped) {
    animator->setFloat("State", 1);
    seconds(0.5f);
    // Tail1..3, four legs, Body, Neck, Head, Jaw: the wings of the controller find nothing
    EXPECT_EQ(animator->boundPartCount(), 11u);
    float lag = 0;
    for (int i = 0; i < 54; ++i) {
        engine.step();
        // These are local rotations, so segments swaying alike would differ by 0; a gap at some
        // frame shows the delay along the tail.
        lag = std::max(lag, angle(rot("Body/Tail1"), rot("Body/Tail1/Tail2")));
    }
    EXPECT_GT(lag, 1.0f) << "each segment lags the one before";
}

TEST_F(AnimatorTest, DisablingRestoresTheRestPose) {
    animator->setFloat("State", 1);
    seconds(0.4f);
    // No frame is stepped after this, so the rest pose must be back by the time the call returns.
    // The body's rest height is the 1 given in SetUp.
    animator->setEnabled(false);
    EXPECT_LT(angle(rot("Body/LegFL"), Quat::identity()), 1e-3f);
    EXPECT_NEAR(dino->transform().find("Body")->localPosition().y, 1, 1e-5);
}

// Each description breaks one rule: no motions, a threshold naming an undefined motion, a period
// of zero, and a channel that moves nothing.
TEST(AnimatorControllerJson, MalformedDescriptionsAreRefusedWithALine) {
    struct Case {
        const char* json;
        const char* says;
    } cases[] = {
        {R"({"thresholds": [{"value": 0, "motion": "idle"}]})", "\"motions\""},
        {R"({"motions": {"idle": {"period": 1, "channels": []}},
             "thresholds": [{"value": 0, "motion": "walk"}]})",
         "no motion named \"walk\""},
        {R"({"motions": {"idle": {"period": 0, "channels": []}},
             "thresholds": [{"value": 0, "motion": "idle"}]})",
         "\"period\""},
        {R"({"motions": {"idle": {"period": 1, "channels": [{"node": "Leg"}]}},
             "thresholds": [{"value": 0, "motion": "idle"}]})",
         "needs one of"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that a line logged by an earlier one cannot satisfy this
        // check.
        LogCapture log;
        EXPECT_FALSE(AnimatorController::fromJson(nlohmann::json::parse(c.json), "test"));
        EXPECT_TRUE(log.containsSubstring(c.says)) << c.json;
    }
}
