/*
 * Writes small JSON scenes and templates into a temporary asset folder, opens them through the
 * engine and checks the objects that result. The tests write files, ask for a scene by its bare
 * name, step the engine so the request takes effect, and then look objects up by name. Spinner is
 * the component the files describe; the fixture registers it under the key names used in the JSON
 * before anything is loaded. The asset folder, the type registry and Spinner's start list are
 * shared by the whole process, so setup has to come first and the folder setting is put back
 * afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

using namespace bv;
namespace fs = std::filesystem;

namespace {

// Has a field of each kind the scenes use: numbers, text, a vector, references to an object and to
// a component, and a list of references. The pointers own nothing. The defaults matter, since the
// scene's second Spinner gives no fields at all.
struct Spinner : Component {
    float speed = 0;
    int count = 0;
    std::string label;
    Vec3 axis;
    GameObject* target = nullptr;
    Spinner* buddy = nullptr;
    std::vector<GameObject*> list;
    // Names in the order their start() ran. It is shared by all Spinners and outlives a test, so
    // SetUp clears it.
    static inline std::vector<std::string> started;
    void start() override { started.push_back(gameObject().name()); }
};

struct SceneFileTest : ::testing::Test {
    // The process id keeps test programs running side by side out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("bv_scenes_" + std::to_string(::getpid()));
    std::string savedAssets;
    Engine engine;

    void SetUp() override {
        fs::create_directories(dir / "scenes");
        fs::create_directories(dir / "templates");
        // Must be read before the next line replaces it, or TearDown would have nothing to
        // restore.
        savedAssets = Paths::assetDir();
        Paths::setAssetDir(dir.string());
        // The strings are the keys the JSON must use, and the error test expects the same spelling
        // back in its messages.
        TypeRegistry::instance()
            .add<Spinner>("Spinner")
            .field("speed", &Spinner::speed)
            .field("count", &Spinner::count)
            .field("label", &Spinner::label)
            .field("axis", &Spinner::axis)
            .field("target", &Spinner::target)
            .field("buddy", &Spinner::buddy)
            .field("list", &Spinner::list);
        SceneLoader::install();
        Spinner::started.clear();
    }
    // Runs while the engine member still exists, so the files are gone before the engine is
    // destroyed.
    void TearDown() override {
        Paths::setAssetDir(savedAssets);
        fs::remove_all(dir);
    }
    // The unnamed stream closes at the end of the statement, so the text is complete on disk
    // before a load reads it. The subfolder must already exist; SetUp makes the two in use.
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir / rel) << text;
    }
};

// References are paths of object names. Root points to its own child and to Other, which comes
// later in the file, so paths can only be resolved once all objects exist. "buddy" names an object
// too, but its field is a component pointer, so the Spinner on that object is what gets stored.
const char* kSceneA = R"({"objects": [
  {"name": "Root", "position": [1, 2, 3], "rotation": [0, 90, 0],
   "components": [{"type": "Spinner", "speed": 2.5, "count": 3, "label": "hi", "axis": [0, 1, 0],
                   "target": "Root/Child", "buddy": "Other", "list": ["Other", "Root"]}],
   "children": [{"name": "Child", "tag": "Dino", "active": false}]},
  {"name": "Other", "components": [{"type": "Spinner"}]}
]})";

} // namespace

TEST_F(SceneFileTest, BuildsObjectsFieldsAndReferences) {
    write("scenes/A.json", kSceneA);
    engine.scenes().loadScene("A");
    engine.step(); // the single opening happens at the end of the frame
    GameObject* root = GameObject::find("Root");
    ASSERT_NE(root, nullptr);
    auto* s = root->getComponent<Spinner>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->speed, 2.5f);
    EXPECT_EQ(s->count, 3);
    EXPECT_EQ(s->label, "hi");
    EXPECT_EQ(s->axis, Vec3(0, 1, 0));
    // An inactive object can still be the target of a reference.
    ASSERT_NE(s->target, nullptr);
    EXPECT_EQ(s->target->name(), "Child");
    EXPECT_EQ(s->target->tag(), "Dino");
    EXPECT_FALSE(s->target->activeSelf());
    EXPECT_EQ(s->buddy, GameObject::find("Other")->getComponent<Spinner>());
    ASSERT_EQ(s->list.size(), 2u);
    // List order follows the file, and an object may refer to itself.
    EXPECT_EQ(s->list[1], root);
    EXPECT_NEAR(root->transform().position().y, 2, 1e-5);
    // File rotations are in degrees: 90 about y turns forward onto +x, so its x becomes 1.
    EXPECT_NEAR((root->transform().rotation() * Vec3::forward()).x, 1, 1e-4);
}

TEST_F(SceneFileTest, SingleOpeningReplacesScenesButKeepsSurvivors) {
    write("scenes/A.json", kSceneA);
    write("scenes/B.json", R"({"objects": [{"name": "InB"}]})");
    write("scenes/C.json", R"({"objects": [{"name": "InC"}]})");
    engine.scenes().loadScene("A");
    engine.step();
    // Other was built by scene A, so without this mark it would go when C replaces the open
    // scenes.
    engine.scenes().dontDestroyOnLoad(GameObject::find("Other"));

    // The second argument asks for an additive opening, which leaves A in place. Even so, nothing
    // is done until the next step.
    auto op = engine.scenes().loadSceneAsync("B", true);
    EXPECT_FALSE(op->isDone());
    engine.step();
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(GameObject::find("InB"), nullptr);
    EXPECT_NE(GameObject::find("Root"), nullptr) << "additive keeps the first scene";

    engine.scenes().loadScene("C");
    EXPECT_NE(GameObject::find("Root"), nullptr) << "replacement waits for the end of the frame";
    engine.step();
    EXPECT_EQ(GameObject::find("Root"), nullptr);
    EXPECT_EQ(GameObject::find("InB"), nullptr);
    EXPECT_NE(GameObject::find("InC"), nullptr);
    EXPECT_NE(GameObject::find("Other"), nullptr) << "marked to survive openings";
}

// A scene entry laid over a template merges with it: the Spinner entry changes the Spinner the
// template already has instead of adding a second one. Speed 1 comes from the template, count 7
// and the name Rex from the scene.
TEST_F(SceneFileTest, TemplatesInstantiateWithOverrides) {
    write("templates/Dino.json",
          R"({"name": "Dino", "tag": "Dino", "components": [{"type": "Spinner", "speed": 1}],
              "children": [{"name": "Head"}]})");
    write("scenes/T.json",
          R"({"objects": [{"template": "Dino", "name": "Rex",
                           "components": [{"type": "Spinner", "count": 7}]}]})");
    engine.scenes().loadScene("T");
    engine.step();
    GameObject* rex = GameObject::find("Rex");
    ASSERT_NE(rex, nullptr);
    EXPECT_EQ(rex->getComponents<Spinner>().size(), 1u);
    EXPECT_FLOAT_EQ(rex->getComponent<Spinner>()->speed, 1);
    EXPECT_EQ(rex->getComponent<Spinner>()->count, 7);
    EXPECT_NE(rex->transform().find("Head"), nullptr);

    // No overrides are given here, so the object keeps the template's own name.
    GameObject* again = SceneLoader::instantiate("Dino");
    ASSERT_NE(again, nullptr);
    engine.step();
    // Rex started in the first step and Dino in the second; Rex is not started again.
    EXPECT_EQ(Spinner::started, (std::vector<std::string>{"Rex", "Dino"}));
}

TEST_F(SceneFileTest, ErrorsNameFileAndPlaceAndSceneDoesNotOpen) {
    struct Case {
        const char* text;
        const char* expectedPart;
    };
    // The expected parts carry the place as a path into the JSON, with array positions counted
    // from 0. Text that does not parse has no such place, and "/" stands for the document itself.
    const Case cases[] = {
        {R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})",
         ": /objects/0/components/0/type: unknown component 'Nope'"},
        {R"({"objects": [{"components": [{"type": "Spinner", "sped": 1}]}]})",
         ": /objects/0/components/0/sped: unknown field 'sped' of Spinner"},
        {R"({"objects": [{"components": [{"type": "Spinner", "speed": "fast"}]}]})",
         ": /objects/0/components/0/speed: expected a number"},
        {R"({"objects": [{"components": [{"type": "Spinner", "target": "Missing/Path"}]}]})",
         ": /objects/0/components/0/target: no object at path \"Missing/Path\""},
        {R"({"objects": [{"children": [{"name": 5}]}]})",
         ": /objects/0/children/0/name: expected a string"},
        {R"({"objects": [{"name": "X",)", "is not valid JSON"},
        {R"([1, 2])", ": /: expected {\"objects\": [...]}"},
    };
    write("scenes/Good.json", R"({"objects": [{"name": "Keeper"}]})");
    engine.scenes().loadScene("Good");
    engine.step();
    for (const Case& c : cases) {
        write("scenes/Bad.json", c.text);
        // A new capture for each case, so the count of one line covers this load alone.
        LogCapture log;
        engine.scenes().loadScene("Bad");
        engine.step();
        ASSERT_EQ(log.lines().size(), 1u) << c.text;
        EXPECT_NE(log.lines()[0].find("Bad.json"), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[0].find(c.expectedPart), std::string::npos) << log.lines()[0];
        EXPECT_NE(GameObject::find("Keeper"), nullptr) << "a bad scene leaves the open one";
        // The first case names its object X before the bad component, so a half-built scene would
        // show up here.
        EXPECT_EQ(GameObject::find("X"), nullptr);
    }
    LogCapture log;
    auto op = engine.scenes().loadSceneAsync("Missing");
    engine.step();
    // A failed load also counts as done, so code waiting for isDone() must ask failed() as well.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_TRUE(log.containsSubstring("Missing.json cannot be read"));
}
