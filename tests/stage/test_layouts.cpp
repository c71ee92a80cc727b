// The stage layout files: what the check refuses, and the 26 shipped layouts.

#include <fstream>

#include "app/stage/StageLayout.h"
#include "app/stage/StageLayoutFile.h"
#include "app/stage/TreasureChestEvent.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "tests/stage/StageFixture.h"

using namespace brimvale;

namespace bvtest {
namespace {

// Follows a stage layout from JSON text to objects in a scene. The parser is fed small documents,
// the placement functions are fed latitude and longitude pairs, and the 26 shipped files are
// loaded and compared with each other. These need no engine and are plain tests; the last one runs
// in the stage fixture, because it activates a StageLayout component and looks at what it built.
TEST(StageLayoutFile, RefusesWhatCouldNeverBePlayedRight) {
    const std::string chest = R"({"letter": "A", "at": [60, 0]})";
    // Wraps the chests in a document whose stage and start are valid. The extra text is pasted in
    // before the closing brace, so it has to begin with a comma.
    auto doc = [&](const std::string& chests, const std::string& more = "") {
        return R"({"stage": "A", "start": [90, 0], "chests": )" + chests + more + "}";
    };
    struct Case {
        std::string text, why;
    };
    // Each why is a fragment of the expected message, which shows that a text was refused for its
    // own mistake and not for another. In the "too close" case the chests are about 2.5 degrees
    // apart: 2 of latitude, and 3 of longitude that shrink to about 1.5 near latitude 61.
    const Case refused[] = {
        {doc("[]"), "no chest"},
        {R"({"stage": "A", "start": [90, 0]})", "no chest"},
        {doc("[" + chest + ", " + R"({"letter": "B", "at": [62, 3]})" + "]"), "too close"},
        {doc(R"([{"letter": "a", "at": [60, 0]}])"), "capital"},
        {doc(R"([{"letter": "AB", "at": [60, 0]}])"), "capital"},
        {doc(R"([{"letter": "A", "at": [91, 0]}])"), "latitude"},
        {doc(R"([{"letter": "A", "at": [60]}])"), "expected [latitude"},
        {doc("[" + chest + "]", R"(, "fallingCoins": [[40, 0]])"), "height"},
        {doc("[" + chest + "]", R"(, "traps": [[40, "x"]])"), "numbers"},
        {R"({"stage": "a", "start": [90, 0], "chests": [{"letter": "A", "at": [60, 0]}]})",
         "stage"},
        {R"({"stage": "A", "chests": [{"letter": "A", "at": [60, 0]}]})", "start"},
        {"{\"stage\": \"A\",", "not valid JSON"},
        {"[]", "expected an object"},
    };
    for (const Case& c : refused) {
        StageLayoutData data;
        std::string error;
        EXPECT_FALSE(parseStageLayout(c.text, data, error)) << c.text;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " -> " << error;
    }
    StageLayoutData data;
    std::string error;
    // The accepted counterpart of the "height" case above: with a third number the same kind of
    // entry passes, and [40, 10, 3] gives a height of 3.
    ASSERT_TRUE(
        parseStageLayout(doc("[" + chest + "]", R"(, "fallingCoins": [[40, 10, 3]])"), data, error))
        << error;
    EXPECT_EQ(data.chests.size(), 1u);
    EXPECT_EQ(data.fallingCoins[0].height, 3);
}

TEST(StageLayoutFile, PlacesTurnIntoDirectionsOnThePlanet) {
    struct Case {
        StagePlace place;
        bv::Vec3 direction;
    };
    // Latitude 90 is +Y, and on the equator longitude turns from -Z at 0 to -X at 90. At the south
    // pole longitude has no effect, so 45 still gives straight down.
    for (Case c : {Case{{90, 0}, {0, 1, 0}}, Case{{0, 0}, {0, 0, -1}}, Case{{0, 90}, {-1, 0, 0}},
                   Case{{-90, 45}, {0, -1, 0}}}) {
        bv::Vec3 d = placeDirection(c.place);
        EXPECT_LT(bv::distance(d, c.direction), 1e-5f)
            << c.place.latitude << "," << c.place.longitude;
        // The rotation has to carry the up axis onto the same direction, so that an object placed
        // with it stands upright on the ground.
        EXPECT_LT(bv::distance(placeRotation(c.place) * bv::Vec3::up(), c.direction), 1e-5f);
    }
    // Seen from the pole, the arc is 90 minus the latitude at any longitude: 90 - 60 = 30, and the
    // 123 plays no part.
    EXPECT_NEAR(placeArc({90, 0}, {60, 123}), 30, 1e-3f);
}

TEST(StageLayoutFile, ShippedLayoutsStartEasyAndGrowHarder) {
    bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
    std::vector<StageLayoutData> all;
    for (int s = 0; s < 26; ++s) {
        StageLayoutData data;
        // Stages and letters both count from 0, so s = 0 reads "A" and s = 25 reads "Z", and the
        // file's own stage must come back as the same number.
        std::string error, L(1, char('A' + s));
        ASSERT_TRUE(
            loadStageLayout(bv::Resources::resourcePath("Stages/" + L) + ".json", data, error))
            << L << ": " << error;
        EXPECT_EQ(data.stage, s);
        EXPECT_EQ(data.chests[0].letter, s) << "the stage's own letter comes first";
        for (const auto& c : data.chests)
            EXPECT_LE(c.letter, s) << L << " uses only letters met so far";
        all.push_back(data);
    }
    auto farthest = [](const StageLayoutData& d) {
        float f = 0;
        for (const auto& c : d.chests)
            f = std::max(f, placeArc(d.start, c.at));
        return f;
    };
    EXPECT_LE(all[0].chests.size(), 3u);
    // Degrees of arc become walking distance on a planet of radius 5. The limit of 2.5 units is
    // half a radian, so the farthest chest lies less than about 28.6 degrees from the start.
    EXPECT_LT(farthest(all[0]) * 5 * 3.14159f / 180, 2.5f)
        << "stage A's chests are a few steps away";
    EXPECT_TRUE(all[0].traps.empty() && all[0].gasLeaks.empty());
    EXPECT_GT(all[25].chests.size(), all[0].chests.size());
    EXPECT_GT(farthest(all[25]), 3 * farthest(all[0]));
    EXPECT_GT(all[25].traps.size() + all[25].gasLeaks.size(), 5u);
}

class StageLayoutGroup : public StageFixture {};

TEST_F(StageLayoutGroup, ARefusedLayoutBuildsNothingAndSaysWhy) {
    std::filesystem::create_directories(dir / "assets/Resources/Stages");
    std::ofstream(dir / "assets/Resources/Stages/Empty.json")
        << R"({"stage": "A", "start": [90, 0], "chests": []})";
    bv::Paths::setAssetDir((dir / "assets").string());
    engine->scenes().createScene("Layouts");
    bv::LogCapture log;
    bv::GameObject* group = bv::GameObject::create("Group");
    // The component is added while the group is hidden, so its layout path is already set when
    // activation starts the build.
    group->setActive(false);
    auto* layout = group->addComponent<StageLayout>();
    // The path leaves out both the Resources folder and the .json ending, as the file written
    // above shows.
    layout->layout = "Stages/Empty";
    group->setActive(true);
    EXPECT_FALSE(layout->built());
    EXPECT_EQ(group->transform().childCount(), 0u);
    EXPECT_TRUE(
        log.containsSubstring("refused: chests: no chest, so the stage could never be cleared"));
    // The asset directory is set through a static call and outlives the fixture; later tests would
    // otherwise look for shipped files in this test's own folder.
    bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
}

} // namespace
} // namespace bvtest
