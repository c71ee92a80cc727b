// Materials shared between renderers versus a renderer's own instance, and the render resources
// and scene-file fields.
#include "RenderFixture.h"

#include <filesystem>
#include <fstream>

#include "engine/core/Paths.h"
#include "engine/core/Resources.h"
#include "engine/core/TypeRegistry.h"
#include "engine/image/ImageCodec.h"
#include "engine/render/AmbientLight.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture2D.h"

using namespace bv;
using namespace bvtest;

// Two cubes start with one red material. Asking the left one for its own material gives it a
// private copy, after which changes to either material must show on one cube only, both in the
// objects and in the rendered picture.
TEST_F(RenderTest, OwnMaterialChangesOneRendererSharedChangesTheOthers) {
    addCamera();
    auto shared = colorMaterial({1, 0, 0, 1});
    MeshRenderer* left = addObject("Left", Mesh::cube(), shared, {-1.5f, 0, 0});
    MeshRenderer* right = addObject("Right", Mesh::cube(), shared, {1.5f, 0, 0});
    // Columns 45 and 115 lie at equal distances from the middle column 80; row 60, used below, is
    // half way up the 120 rows.
    const int lx = 80 - 35, rx = 80 + 35; // the two cubes on screen

    // The first call makes the copy and later calls return the same object, so a caller may fetch
    // it each time without losing its changes. The shared material stays reachable beside it.
    std::shared_ptr<Material> own = left->material();
    EXPECT_NE(own, shared);
    EXPECT_EQ(left->material(), own) << "made once, then kept";
    EXPECT_EQ(left->sharedMaterial(), shared);
    own->color = {0, 1, 0, 1};
    Image img = frame();
    EXPECT_EQ(at(img, lx, 60), (Rgb{0, 255, 0}));
    EXPECT_EQ(at(img, rx, 60), (Rgb{255, 0, 0}));
    EXPECT_EQ(shared->color, (Color{1, 0, 0, 1}));

    // The copy was taken while the material was red. The right cube turns blue with the shared
    // material; the left one keeps its green.
    shared->color = {0, 0, 1, 1};
    img = frame();
    EXPECT_EQ(at(img, lx, 60), (Rgb{0, 255, 0})) << "the instance no longer follows";
    EXPECT_EQ(at(img, rx, 60), (Rgb{0, 0, 255}));

    // Drops the private copy, so the left cube shows blue, the colour the shared material has by
    // now, and not the red it began with.
    left->setSharedMaterial(shared); // back to the shared one
    EXPECT_FALSE(left->hasOwnMaterial());
    EXPECT_EQ(at(frame(), lx, 60), (Rgb{0, 0, 255}));
    (void)right;
}

// Copying a material duplicates its values but not its texture, so both copies point to one
// texture while floats and colours can change separately. A property that was never set is
// answered from the shader's defaults.
TEST(Material, CopiesShareTexturesAndNamedPropertiesFallBackToTheShader) {
    auto tex = std::make_shared<Texture2D>(2, 2);
    Material a(Shader::find("Custom/testOutLineGlow"));
    a.mainTexture = tex;
    a.setFloat("_Outline", 0.5f);
    Material b = a;
    b.setFloat("_Outline", 0.1f);
    // "_Color" and the color field are two ways to the same value, as "_MainTex" and its offset
    // are to the texture fields below.
    b.setColor("_Color", {0, 1, 0, 1});
    EXPECT_EQ(b.mainTexture, tex);
    EXPECT_EQ(a.getFloat("_Outline"), 0.5f);
    EXPECT_EQ(b.getFloat("_Outline"), 0.1f);
    EXPECT_EQ(a.color, Color::white());
    EXPECT_EQ(b.color, (Color{0, 1, 0, 1}));
    // Nothing has set this colour on the new material, so the value comes from the shader.
    EXPECT_EQ(Material(Shader::find("Custom/testOutLineGlow")).getColor("_GlowColor"),
              (Color{1, 0.8f, 0.1f, 1}));

    b.setTexture("_MainTex", nullptr);
    EXPECT_EQ(b.mainTexture, nullptr);
    b.setTextureOffset("_MainTex", {0.25f, 0});
    EXPECT_EQ(b.mainTextureOffset, (Vec2{0.25f, 0}));

    LogCapture log;
    // A lookup of an unknown shader gives null and a log line, while creating a material from the
    // same name falls back to Standard, so the material always has a shader to draw with.
    EXPECT_EQ(Shader::find("No/Such"), nullptr);
    EXPECT_TRUE(log.containsSubstring("No/Such"));
    EXPECT_EQ(Material::create("No/Such")->shader()->name(), "Standard");
    EXPECT_EQ(Material::create("Unlit/Transparent")->renderQueue(), RenderQueue::Transparent);
}

namespace {

// Points the resource loader at a scratch folder that each test fills with its own files. The
// asset folder and the cache are process-wide, so the old folder is saved and restored and the
// cache is emptied on both sides. No renderer is created, so the loading tested here has to work
// without OpenGL.
class RenderResources : public ::testing::Test {
protected:
    void SetUp() override {
        savedAssetDir_ = Paths::assetDir();
        dir_ = std::filesystem::path(BRIMVALE_BINARY_DIR) / "render_test_assets";
        // Files left by an interrupted run would otherwise be found by tests that expect them to
        // be missing.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "Resources/Mats");
        std::filesystem::create_directories(dir_ / "Resources/Tex");
        Paths::setAssetDir(dir_.string());
        // Entries are looked up by path, so a cached "Tex/Page" from another test would hide the
        // new file.
        Resources::clearCache();
        // Runs before each test, so registering the same types again must do no harm.
        registerRenderTypes();
    }
    void TearDown() override {
        Resources::clearCache();
        Paths::setAssetDir(savedAssetDir_);
        std::filesystem::remove_all(dir_);
    }
    // Paths are relative to Resources, and their folder must exist already, as the stream does not
    // create it. The temporary stream closes at the end of the statement, so the file is complete
    // before the next load.
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(dir_ / "Resources" / rel) << text;
    }
    std::filesystem::path dir_;
    std::string savedAssetDir_;
};

} // namespace

TEST_F(RenderResources, MaterialFileWithTextureAndSettings) {
    Image img(4, 2, 3);
    img.pixel(0, 0)[0] = 255; // top-left red
    ASSERT_TRUE(savePngFile((dir_ / "Resources/Tex/Page.png").string(), img));
    write("Mats/Dino.mat.json", R"({"shader": "Unlit/Texture", "mainTexture": "Tex/Page",
        "color": [1, 0.5, 0.25, 1], "offset": [0.1, 0.2], "scale": [2, 3],
        "floats": {"_Speed": 4}, "vectors": {"_Tint": [1, 2, 3, 4]}})");
    // Resource paths leave out the extension: "Mats/Dino" finds Mats/Dino.mat.json, and "Tex/Page"
    // in that file finds Tex/Page.png.
    auto m = Resources::load<Material>("Mats/Dino");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->shader()->name(), "Unlit/Texture");
    EXPECT_EQ(m->color, (Color{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(m->mainTextureOffset, (Vec2{0.1f, 0.2f}));
    EXPECT_EQ(m->mainTextureScale, (Vec2{2, 3}));
    EXPECT_EQ(m->getFloat("_Speed"), 4);
    EXPECT_EQ(m->getVector("_Tint"), (Vec4{1, 2, 3, 4}));
    ASSERT_TRUE(m->mainTexture);
    EXPECT_EQ(m->mainTexture->width(), 4);
    // one object per path, whichever type asks
    EXPECT_EQ(m->mainTexture,
              std::static_pointer_cast<Texture>(Resources::load<Texture2D>("Tex/Page")));
    // The second load must return the cached object itself, not an equal one, or a change to the
    // material would miss some of its users.
    EXPECT_EQ(Resources::load<Material>("Mats/Dino"), m);
}

// A file that cannot be parsed and one that is not there are treated alike: the load returns null,
// and the log names the path so the culprit can be found.
TEST_F(RenderResources, BrokenOrMissingFilesGiveNullAndALine) {
    write("Mats/Broken.mat.json", "{ not json");
    write("Tex/Broken.png", "not a png");
    LogCapture log;
    EXPECT_FALSE(Resources::load<Material>("Mats/Broken"));
    EXPECT_FALSE(Resources::load<Material>("Mats/Missing"));
    EXPECT_FALSE(Resources::load<Texture2D>("Tex/Broken"));
    EXPECT_FALSE(Resources::load<Texture2D>("Tex/Missing"));
    EXPECT_FALSE(Resources::load<Mesh>("Models/Missing"));
    EXPECT_TRUE(log.containsSubstring("Mats/Broken"));
    EXPECT_TRUE(log.containsSubstring("Tex/Missing"));
    // a material whose texture is missing still loads, white
    write("Mats/NoTex.mat.json", R"({"shader": "Standard", "mainTexture": "Tex/Missing"})");
    auto m = Resources::load<Material>("Mats/NoTex");
    ASSERT_TRUE(m);
    // Only the reference is lost; the material is usable and its texture stays null.
    EXPECT_EQ(m->mainTexture, nullptr);
}

// A small JSON file can name a picture and a size limit, and then acts as a texture with its own
// path. The full picture must stay available at full size under its own name.
TEST_F(RenderResources, SmallerCopyOfAPictureIsAResourceOfItsOwn) {
    Image img(40, 27, 3);
    img.pixel(0, 0)[0] = 255;
    ASSERT_TRUE(savePngFile((dir_ / "Resources/Tex/Page.png").string(), img));
    write("Tex/SmallPage.tex.json", R"({"source": "Tex/Page", "maxSize": 16})");
    auto small = Resources::load<Texture2D>("Tex/SmallPage");
    ASSERT_TRUE(small);
    // The size is halved, rounding down, until it fits the limit of 16: 40 x 27 becomes 20 x 13,
    // which is still too wide, then 10 x 6.
    EXPECT_EQ(small->width(), 10) << "its size from the file's header";
    EXPECT_EQ(small->height(), 6);
    EXPECT_TRUE(small->isDeferred()) << "read only once wanted";
    // Does the postponed reading; the size must stay what was promised before, since callers may
    // have laid things out by it.
    ASSERT_TRUE(small->prepare());
    EXPECT_EQ(small->width(), 10);
    EXPECT_EQ(small->height(), 6);
    EXPECT_TRUE(small->hasMipmaps());
    EXPECT_FALSE(small->isReadable()) << "only drawn, as every loaded picture";
    auto full = Resources::load<Texture2D>("Tex/Page");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->width(), 40) << "the picture itself stays full size for others";
    // Asking by the base type must find the same object and not load a second one.
    EXPECT_EQ(std::static_pointer_cast<Texture>(small), Resources::load<Texture>("Tex/SmallPage"));

    const std::pair<const char*, const char*> broken[] = {
        {"Tex/NoSource", R"({"maxSize": 16})"},
        {"Tex/NoSize", R"({"source": "Tex/Page"})"},
        {"Tex/ZeroSize", R"({"source": "Tex/Page", "maxSize": 0})"},
        {"Tex/MissingSource", R"({"source": "Tex/Nothing", "maxSize": 16})"},
        {"Tex/NotJson", "{ not json"},
    };
    for (const auto& [path, text] : broken) {
        write(std::string(path) + ".tex.json", text);
        // A fresh capture for each file, so a line logged for an earlier path cannot satisfy the
        // check.
        LogCapture log;
        EXPECT_FALSE(Resources::load<Texture2D>(path)) << path;
        EXPECT_TRUE(log.containsSubstring(path)) << path;
    }
}

// The cache holds resources until a sweep finds that nobody else does. The sweep returns the
// number of entries removed, which can be more than the number of objects, because one object may
// be cached under several types.
TEST_F(RenderResources, UnusedResourcesLeaveTheCacheAndComeBackOnTheNextLoad) {
    Image img(4, 2, 3);
    ASSERT_TRUE(savePngFile((dir_ / "Resources/Tex/Page.png").string(), img));
    ASSERT_TRUE(savePngFile((dir_ / "Resources/Tex/Other.png").string(), img));
    write("Mats/Dino.mat.json", R"({"mainTexture": "Tex/Page"})");
    auto material = Resources::load<Material>("Mats/Dino");
    ASSERT_TRUE(material);
    // Weak, so the test can watch the texture without being one of the holders that keep it alive.
    std::weak_ptr<Texture> page = material->mainTexture;
    // cached under two types: still one object, dropped as one
    EXPECT_EQ(Resources::load<Texture>("Tex/Page"), page.lock());
    // The shared pointer returned by the load dies at the end of this line, which leaves the cache
    // as the only owner.
    std::weak_ptr<Texture2D> other = Resources::load<Texture2D>("Tex/Other");

    EXPECT_EQ(Resources::unloadUnused(), 1u) << "Tex/Other, which nothing holds";
    EXPECT_TRUE(other.expired());
    EXPECT_FALSE(page.expired()) << "the material still shows it";

    material.reset(); // nothing shows the material, so nothing its texture
    // Removing the material frees its texture, and one call must follow that chain to the end: one
    // entry for the material plus two for the texture make 3.
    EXPECT_EQ(Resources::unloadUnused(), 3u) << "the material, then its texture's two entries";
    EXPECT_TRUE(page.expired());
    EXPECT_TRUE(Resources::load<Texture2D>("Tex/Page")) << "read again when asked again";
}

// Release is for a caller giving up its own reference: the cached texture goes at once if that was
// the last use outside the cache, and stays if someone else still holds it.
TEST_F(RenderResources, ReleasingAReplacedTextureDropsItAtOnceWhenNothingElseShowsIt) {
    Image img(4, 2, 3);
    ASSERT_TRUE(savePngFile((dir_ / "Resources/Tex/Page.png").string(), img));
    auto material = std::make_shared<Material>();
    material->mainTexture = Resources::load<Texture>("Tex/Page");
    auto book = Resources::load<Texture>("Tex/Page"); // another holder
    std::weak_ptr<Texture> page = material->mainTexture;

    // The exchange empties the material's field and hands the old pointer over, so the material no
    // longer counts as a holder when release looks.
    Resources::release(std::exchange(material->mainTexture, nullptr));
    EXPECT_FALSE(page.expired()) << "still shown elsewhere, so still cached";
    EXPECT_EQ(Resources::load<Texture>("Tex/Page"), book);
    // Moved in for the same reason; a copy left in the test would keep the texture in use.
    Resources::release(std::move(book));
    EXPECT_TRUE(page.expired());
    Resources::release(std::shared_ptr<Texture>()); // nothing: nothing happens
    auto own = std::make_shared<Texture2D>(2, 2);
    std::weak_ptr<Texture2D> ownWeak = own;
    // For a texture the cache does not know, release just lets go of the pointer, and the last
    // reference ends there.
    Resources::release(std::move(own)); // not a cached one
    EXPECT_TRUE(ownWeak.expired());
}

TEST_F(RenderResources, RenderTextureAndBuiltinMeshesByPath) {
    write("Tex/Holo.rt.json", R"({"width": 256, "height": 128})");
    auto rt = Resources::load<RenderTexture>("Tex/Holo");
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->width(), 256);
    EXPECT_EQ(Resources::load<Texture>("Tex/Holo"), std::static_pointer_cast<Texture>(rt));
    auto cube = Resources::load<Mesh>("Builtin/Cube");
    ASSERT_TRUE(cube);
    // Six faces with four vertices each; corners are not shared, since each face needs its own
    // normals.
    EXPECT_EQ(cube->vertexCount(), 24u);
    // Built-in meshes have no file in the test folder, but they are kept and shared by path like
    // loaded ones.
    EXPECT_EQ(Resources::load<Mesh>("Builtin/Cube"), cube);
}

namespace {
// Stands in for the scene loader: it finds no objects, collects errors for the test to count, and
// runs deferred work immediately, so a field's value is in place as soon as its read returns.
struct StubContext : FieldContext {
    std::vector<std::string> errors;
    GameObject* resolveObject(const std::string&) override { return nullptr; }
    void defer(std::function<void()> f) override { f(); }
    void error(const std::string& p, const std::string& m) override {
        errors.push_back(p + ": " + m);
    }
};
} // namespace

// Sets component fields from JSON through the type registry, the way a scene file names them, and
// then checks the C++ members.
TEST_F(RenderResources, SceneFieldsOfTheRenderComponents) {
    Engine engine;
    engine.scenes().createScene("Test");
    const TypeInfo* camType = TypeRegistry::instance().find("Camera");
    ASSERT_TRUE(camType);
    auto* cam = GameObject::create("Cam")->addComponent<Camera>();
    StubContext ctx;
    auto set = [&](const TypeInfo* type, Component& c, const char* field, nlohmann::json j) {
        const FieldInfo* f = type->field(field);
        EXPECT_TRUE(f) << field;
        // EXPECT_TRUE does not stop the test, so the null check is needed before the call. False
        // means that the field is unknown or its value was refused.
        return f && f->read(c, j, ctx);
    };
    EXPECT_TRUE(set(camType, *cam, "fieldOfView", 40));
    EXPECT_TRUE(set(camType, *cam, "clearFlags", "SolidColor"));
    EXPECT_TRUE(set(camType, *cam, "viewport", nlohmann::json::array({0.5, 0, 0.5, 1})));
    EXPECT_TRUE(set(camType, *cam, "backgroundColor", nlohmann::json::array({0, 0, 0})));
    // An unknown word is refused with one error, and the field keeps the SolidColor set before.
    EXPECT_FALSE(set(camType, *cam, "clearFlags", "Sometimes"));
    EXPECT_EQ(cam->fieldOfView, 40);
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(cam->viewport, (Rect{0.5f, 0, 0.5f, 1}));
    EXPECT_EQ(ctx.errors.size(), 1u);

    write("Mats/Red.mat.json", R"({"shader": "Unlit/Color", "color": [1, 0, 0]})");
    const TypeInfo* mrType = TypeRegistry::instance().find("MeshRenderer");
    ASSERT_TRUE(mrType);
    auto* mr = GameObject::create("Box")->addComponent<MeshRenderer>();
    // Meshes and materials are given as resource paths, which the field reader loads through the
    // same cache as code does.
    EXPECT_TRUE(set(mrType, *mr, "mesh", "Builtin/Sphere"));
    EXPECT_TRUE(set(mrType, *mr, "materials", nlohmann::json::array({"Mats/Red"})));
    ASSERT_TRUE(mr->mesh);
    ASSERT_EQ(mr->materials.size(), 1u);
    // The file lists three colour numbers; the missing alpha becomes 1.
    EXPECT_EQ(mr->materials[0]->color, (Color{1, 0, 0, 1}));
    EXPECT_TRUE(TypeRegistry::instance().find("Light"));
}

// Enabling the component replaces the global ambient colour, and disabling it brings back the
// colour that was there before.
TEST(AmbientLight, AScenesAmbientLightLastsWhileItIsEnabled) {
    Engine engine;
    engine.scenes().createScene("Test");
    const Color before = RenderSettings::ambientLight;
    GameObject* holder = GameObject::create("Lighting");
    // Inactive first, so that the colour is set before the component takes effect; adding it to an
    // inactive object must leave the global setting alone.
    holder->setActive(false);
    holder->addComponent<AmbientLight>()->color = {0.8f, 0.7f, 0.6f, 1};
    EXPECT_EQ(RenderSettings::ambientLight, before);
    holder->setActive(true);
    EXPECT_EQ(RenderSettings::ambientLight, (Color{0.8f, 0.7f, 0.6f, 1}));
    holder->setActive(false);
    EXPECT_EQ(RenderSettings::ambientLight, before);
}
