// A rendered scene of the physics and navigation working together: a ground whose collider and
// navigation mesh come from its drawn mesh, boxes standing on it, and a dinosaur walking round
// them with its walk motion. Camera rays pick the objects; the picture is written for a look.

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CameraRaycast.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelLoader.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"

using namespace bv;

namespace {

// Asks for a material on each call instead of sharing one, because the colour is set on the
// material itself.
std::shared_ptr<Material> colored(Color c) {
    auto m = Material::create("Standard");
    m->color = c;
    return m;
}

// Gives an object one renderer with a single material and returns it for further setup; the object
// keeps the component.
MeshRenderer* drawn(GameObject* g, std::shared_ptr<Mesh> mesh, Color c) {
    auto* r = g->addComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->materials = {colored(c)};
    return r;
}

// the generated model when the build made it, otherwise boxes named like its parts
GameObject* dinosaur(Transform* parent) {
    {
        LogCapture quiet;
        if (GameObject* g = ModelLoader::instantiate("Dinos/05_Triceratops", parent))
            return g;
    }
    GameObject* root = GameObject::create("Dino", parent);
    GameObject* body = GameObject::create("Body", &root->transform());
    body->transform().setLocalPosition({0, 0.6f, 0});
    body->transform().setLocalScale({0.5f, 0.4f, 0.9f});
    drawn(body, Mesh::cube(), {0.8f, 0.5f, 0.2f});
    // The legs are separate objects with their own names so that the animator can find and move
    // them. Each one's origin is its hip: the shape hangs below it, its centre at 0.45 - 0.22 =
    // 0.23, so a 0.45 high box reaches from about 0.455 down to 0.005. Turning the leg object then
    // swings the leg from the top.
    for (auto [name, x, z] :
         {std::tuple{"LegFL", -0.2f, 0.3f}, std::tuple{"LegFR", 0.2f, 0.3f},
          std::tuple{"LegBL", -0.2f, -0.3f}, std::tuple{"LegBR", 0.2f, -0.3f}}) {
        GameObject* leg = GameObject::create(name, &root->transform());
        leg->transform().setLocalPosition({x, 0.45f, z});
        GameObject* shape = GameObject::create("Shape", &leg->transform());
        shape->transform().setLocalPosition({0, -0.22f, 0});
        shape->transform().setLocalScale({0.12f, 0.45f, 0.12f});
        drawn(shape, Mesh::cube(), {0.6f, 0.35f, 0.15f});
    }
    return root;
}

} // namespace

TEST(ScenePicture, DinosaurWalksRoundBoxesAndRaysPickThem) {
    // The settings are static and outlive this test's engine, so they are reset here and again at
    // the end to keep tests from affecting each other.
    RenderSettings::reset();
    Engine engine;
    engine.scenes().createScene("Picture");
    std::unique_ptr<RenderSystem> rs;
    {
        // Start-up messages are held back, since a machine that can't create the renderer skips
        // the test rather than failing it.
        LogCapture quiet;
        RenderConfig config;
        config.width = 480;
        config.height = 320;
        config.headless = true;
        rs = RenderSystem::create(config);
    }
    if (!rs)
        GTEST_SKIP() << "no headless OpenGL on this machine";
    // The engine takes ownership; the plain pointer is kept for the screenshot at the end.
    RenderSystem* render = engine.addSubsystem(std::move(rs));
    engine.addSubsystem(std::make_unique<PhysicsSystem>());
    engine.addSubsystem(std::make_unique<NavigationSystem>());
    // Comes before the ground's MeshCollider is added, which is given no triangles of its own.
    CameraRaycast::installMeshProvider();

    GameObject* ground = GameObject::create("Title");
    drawn(ground, Mesh::plane(12, 12, 12), {0.35f, 0.7f, 0.3f});
    ground->addComponent<MeshCollider>(); // triangles from the drawn plane
    // The straight line from (-4, -3) to (3, 3) is at z = 1.71 when x = 1.5, which is inside the
    // box centred at z = 1.5, so the walk needs a detour. With y at 0.5 the unit cubes stand on
    // the ground.
    for (auto [x, z] : {std::pair{-1.5f, 0.0f}, std::pair{1.5f, 1.5f}, std::pair{0.5f, -2.0f}}) {
        GameObject* b = GameObject::create("Box", &ground->transform());
        b->transform().setPosition({x, 0.5f, z});
        drawn(b, Mesh::cube(), {0.55f, 0.4f, 0.3f});
        b->addComponent<BoxCollider>();
    }
    auto* surface = ground->addComponent<NavMeshSurface>();
    surface->settings.cellSize = 0.1f;
    // Matches the agent's radius below, so the baked mesh keeps the clearance that this walker
    // needs.
    surface->settings.agentRadius = 0.3f;

    GameObject* dino = dinosaur(nullptr);
    dino->setName("grass ani- 6");
    dino->transform().setPosition({-4, 0, -3});
    dino->transform().setLocalScale({0.6f, 0.6f, 0.6f});
    auto* col = dino->addComponent<BoxCollider>();
    // Centre and size are in the object's own units. The scale of 0.6 brings the centre to a
    // height of 0.36 and the box to 0.48 by 0.72 by 0.96.
    col->center = {0, 0.6f, 0};
    col->size = {0.8f, 1.2f, 1.6f};
    auto* agent = dino->addComponent<NavMeshAgent>();
    agent->radius = 0.3f;
    agent->speed = 1.5f;
    auto* animator = dino->addComponent<Animator>();

    GameObject* sun = GameObject::create("Light");
    sun->transform().setEulerAngles({50, -30, 0});
    sun->addComponent<Light>();
    GameObject* camObj = GameObject::create("Main Camera");
    camObj->transform().setPosition({0, 7, -9});
    camObj->transform().lookAt({0, 0, 0});
    auto* cam = camObj->addComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = {0.55f, 0.75f, 0.95f, 1};

    // One step has to run before the baked mesh is checked and the agent is given its destination.
    engine.step();
    ASSERT_TRUE(surface->navMesh());
    ASSERT_TRUE(agent->setDestination({3, 0, 3}));
    animator->setFloat("State", 1);
    for (int i = 0; i < 150; ++i)
        engine.step(); // 2.5 s: on its way, between the boxes
    // At speed 1.5 the agent covers at most 3.75 units in this time, so 2.0 leaves room for
    // gathering speed and for the bend. The goal is over 9 units away, so it is still walking when
    // the picture is taken.
    EXPECT_GT(distance(dino->transform().position(), {-4, 0, -3}), 2.0f);
    EXPECT_GT(animator->boundPartCount(), 3u);

    RaycastHit hit;
    // Aims 0.35 above the feet, close to the middle of the scaled collider, so small movements of
    // the body don't matter. The point goes to the screen and back as a ray, which tests both
    // directions together.
    Vec3 onDino = cam->worldToScreenPoint(dino->transform().position() + Vec3{0, 0.35f, 0});
    ASSERT_TRUE(CameraRaycast::raycast(*cam, {onDino.x, onDino.y}, hit));
    EXPECT_EQ(hit.gameObject(), dino);
    // A corner of the ground, away from the boxes and the walk; the 12 by 12 plane reaches 6 units
    // each way, so the ray must land on it. Getting x = 4.5 back shows that projection and ray
    // agree.
    Vec3 onGround = cam->worldToScreenPoint({4.5f, 0, -4.5f});
    ASSERT_TRUE(CameraRaycast::raycast(*cam, {onGround.x, onGround.y}, hit));
    EXPECT_EQ(hit.gameObject()->name(), "Title");
    EXPECT_NEAR(hit.point.x, 4.5f, 0.02f);

    std::string png = std::string(BRIMVALE_BINARY_DIR) + "/nav_walking_scene.png";
    EXPECT_TRUE(render->saveScreenshot(png));
    RenderSettings::reset();
}
