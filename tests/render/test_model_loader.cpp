// Game objects built from a glTF binary model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Resources.h"
#include "engine/image/ImageCodec.h"
#include "engine/model/GlbFile.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelInstance.h"
#include "engine/render/ModelLoader.h"
#include "engine/render/Texture.h"

using namespace bv;

namespace {

// Three vertices, wound clockwise as seen from -Z, the side the normals point to. Each call builds
// new data, so the two nodes that use it in a model do not share anything before the file is
// saved.
MeshData triangle() {
    MeshData m;
    m.positions = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    m.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    m.uvs = {{0, 0}, {0, 1}, {1, 0}};
    m.indices = {0, 1, 2};
    return m;
}

class ModelLoading : public ::testing::Test {
protected:
    // The asset directory is switched before the engine is constructed, so the engine starts out
    // with the scratch folder as its asset root. The folder is wiped first because an aborted
    // earlier run may have left models in it.
    void SetUp() override {
        savedAssetDir_ = Paths::assetDir();
        dir_ = std::filesystem::path(BRIMVALE_BINARY_DIR) / "render_model_assets";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "Resources/Dinos");
        Paths::setAssetDir(dir_.string());
        engine_.emplace();
        engine_->scenes().createScene("Test");
    }
    // Reverse order of SetUp: the engine goes first, while its asset folder still exists, then the
    // global path is restored for later tests, and the files are deleted last.
    void TearDown() override {
        engine_.reset();
        Paths::setAssetDir(savedAssetDir_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::string savedAssetDir_;
    // Optional so that construction can wait until the paths are set and destruction can happen at
    // a chosen point in TearDown.
    std::optional<Engine> engine_;
};

} // namespace

TEST_F(ModelLoading, NodesBecomeObjectsSharingMeshesAndTheSkinMaterial) {
    ModelData model;
    NodeData body;
    body.name = "Body";
    body.translation = {0, 1, 0};
    body.mesh = triangle();
    NodeData head;
    head.name = "Head";
    head.parent = 0;
    head.translation = {0, 0.5f, 0.8f};
    // A quaternion in x, y, z, w order: 2 * asin(0.7071068) is 90 degrees about Y, which the Euler
    // check below expects.
    head.rotation = {0, 0.7071068f, 0, 0.7071068f};
    head.scale = {2, 2, 2};
    head.mesh = triangle();
    NodeData joint;
    joint.name = "Tail";
    // Parent is an index into model.nodes, so 0 makes both Head and Tail children of Body; the
    // order of the list matters.
    joint.parent = 0;
    model.nodes = {body, head, joint};
    model.skinImage = "Skin.png";
    std::string error;
    ASSERT_TRUE(saveGlb((dir_ / "Resources/Dinos/Rex.glb").string(), model, error)) << error;
    // The picture lies beside the model, and the model names it without a folder. Its width of 8
    // is what later identifies it as the loaded texture.
    ASSERT_TRUE(savePngFile((dir_ / "Resources/Dinos/Skin.png").string(), Image(8, 4, 4)));

    GameObject* a = ModelLoader::instantiate("Dinos/Rex");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name(), "Rex");
    Transform* headT = a->transform().find("Body/Head");
    ASSERT_TRUE(headT);
    EXPECT_EQ(headT->localPosition(), (Vec3{0, 0.5f, 0.8f}));
    EXPECT_EQ(headT->localScale(), (Vec3{2, 2, 2}));
    EXPECT_NEAR(headT->localEulerAngles().y, 90, 1e-3f);
    Transform* tail = a->transform().find("Body/Tail");
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->gameObject().getComponent<MeshRenderer>(), nullptr) << "a joint without mesh";

    auto* bodyR = a->transform().find("Body")->gameObject().getComponent<MeshRenderer>();
    auto* headR = headT->gameObject().getComponent<MeshRenderer>();
    ASSERT_TRUE(bodyR && headR);
    EXPECT_EQ(bodyR->mesh->vertexCount(), 3u);
    ASSERT_TRUE(bodyR->sharedMaterial());
    // Compares pointers, not contents: one material object serves both renderers of the model.
    EXPECT_EQ(bodyR->sharedMaterial(), headR->sharedMaterial());
    ASSERT_TRUE(bodyR->sharedMaterial()->mainTexture);
    EXPECT_EQ(bodyR->sharedMaterial()->mainTexture->width(), 8);

    // The second instance goes under the first to cover the parent argument. The pointer
    // comparisons that follow show that a repeated load hands out the same mesh and material
    // instead of new copies.
    GameObject* b = ModelLoader::instantiate("Dinos/Rex", &a->transform());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->transform().parent(), &a->transform());
    auto* bBody = b->transform().find("Body")->gameObject().getComponent<MeshRenderer>();
    EXPECT_EQ(bBody->mesh, bodyR->mesh);
    EXPECT_EQ(bBody->sharedMaterial(), bodyR->sharedMaterial());
}

TEST_F(ModelLoading, MissingOrBrokenModelsGiveNullAndALine) {
    // The text begins with the letters glTF but no valid header follows, so the file exists and
    // can be opened yet must still fail while being parsed.
    std::ofstream(dir_ / "Resources/Dinos/Broken.glb") << "glTF but not really";
    LogCapture log;
    EXPECT_EQ(ModelLoader::instantiate("Dinos/Nope"), nullptr);
    EXPECT_EQ(ModelLoader::instantiate("Dinos/Broken"), nullptr);
    EXPECT_TRUE(log.containsSubstring("Dinos/Nope"));
    EXPECT_TRUE(log.containsSubstring("Dinos/Broken"));
}

TEST_F(ModelLoading, AModelInstanceBuildsItsModelOnItsLayerWithItsMaterialWhenFirstActive) {
    ModelData model;
    NodeData body;
    body.name = "Body";
    body.mesh = triangle();
    NodeData head;
    head.name = "Head";
    head.parent = 0;
    head.mesh = triangle();
    model.nodes = {body, head};
    std::string error;
    ASSERT_TRUE(saveGlb((dir_ / "Resources/Dinos/Rex.glb").string(), model, error)) << error;

    auto skin = std::make_shared<Material>();
    GameObject* holder = GameObject::create("Holder");
    // Hidden before the component is added, so that the model name, layer and material are all in
    // place before activation triggers the build.
    holder->setActive(false);
    holder->setLayer(8);
    auto* instance = holder->addComponent<ModelInstance>();
    instance->model = "Dinos/Rex";
    instance->material = skin;
    EXPECT_EQ(instance->modelRoot(), nullptr) << "nothing built while hidden";
    holder->setActive(true);
    ASSERT_NE(instance->modelRoot(), nullptr);
    EXPECT_EQ(instance->modelRoot()->transform().parent(), &holder->transform());
    // Checks the nested node as well as the top one, since layer and material have to reach the
    // whole hierarchy and not just the root's direct children.
    for (const char* part : {"Body", "Body/Head"}) {
        Transform* t = instance->modelRoot()->transform().find(part);
        ASSERT_TRUE(t) << part;
        EXPECT_EQ(t->gameObject().layer(), 8) << part;
        EXPECT_EQ(t->gameObject().getComponent<MeshRenderer>()->sharedMaterial(), skin) << part;
    }

    LogCapture log;
    auto* missing = GameObject::create("Missing")->addComponent<ModelInstance>();
    missing->model = "Dinos/Nope";
    // This object is active from the start and gets its model name only after addComponent
    // returns, so the test calls awake itself once the name is set.
    missing->awake();
    EXPECT_EQ(missing->modelRoot(), nullptr);
    EXPECT_TRUE(log.containsSubstring("Dinos/Nope"));
}
