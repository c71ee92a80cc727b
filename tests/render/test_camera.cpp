// Camera projections: the maths alone, and against where the renderer puts things.
#include "RenderFixture.h"

#include <optional>

#include "engine/render/Screen.h"

using namespace bv;
using namespace bvtest;

namespace {

// Projection tests with an engine but no renderer, so they need no OpenGL. The screen is fixed at
// 200 x 100, an aspect of 2 that the expected pixel values rely on. Its size is process-wide, so
// it is set before the engine exists and put back to 1280 x 720 once the engine is gone.
class CameraMath : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::setSize(200, 100);
        engine_.emplace();
        engine_->scenes().createScene("Test");
    }
    void TearDown() override {
        engine_.reset();
        Screen::setSize(1280, 720);
    }
    Camera* camera(Vec3 at, Vec3 euler) {
        auto* obj = GameObject::create("Cam");
        obj->transform().setPosition(at);
        obj->transform().setEulerAngles(euler);
        return obj->addComponent<Camera>();
    }
    std::optional<Engine> engine_;
};

void expectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

} // namespace

TEST_F(CameraMath, WorldToScreenPointUsesPixelsFromTheBottomLeftAndViewDepth) {
    Camera* cam = camera({0, 0, 0}, {0, 0, 0});
    cam->fieldOfView = 90; // at depth 10 the view is 20 high and 40 wide
    expectNear(cam->worldToScreenPoint({0, 0, 10}), {100, 50, 10});
    // Half the field of view is 45 degrees, so at depth 10 the view reaches 10 up and 20 to the
    // side; this point is the top-right corner, pixel 200, 100.
    expectNear(cam->worldToScreenPoint({20, 10, 10}), {200, 100, 10});
    expectNear(cam->worldToScreenPoint({-20, -10, 10}), {0, 0, 10});
    // The sign of z is how a caller can tell a point behind the camera, so it must not be clamped
    // or made positive.
    EXPECT_LT(cam->worldToScreenPoint({0, 0, -3}).z, 0) << "behind the camera";

    cam->viewport = {0.5f, 0, 0.5f, 1}; // right half: 100 x 100, aspect 1
    // The viewport starts at pixel 100 and is 100 wide, so its centre is at 150. With aspect 1 the
    // view now reaches only 10 to the side at depth 10.
    expectNear(cam->worldToScreenPoint({0, 0, 10}), {150, 50, 10});
    expectNear(cam->worldToScreenPoint({10, 10, 10}), {200, 100, 10});

    cam->viewport = {0, 0, 1, 1};
    cam->orthographic = true;
    cam->orthographicSize = 2; // 4 high, 8 wide
    // The orthographic size is half the height, so the view reaches 2 down and 4 to the right and
    // this point is the bottom-right corner. Its depth of 7 does not affect x or y.
    expectNear(cam->worldToScreenPoint({4, -2, 7}), {200, 0, 7});
}

// Sends points from world to screen and back by two ways, as a ray and as a point with depth, and
// expects to end where it began. Points are given in the camera's own space, so each one is in
// front of the camera however it is turned.
TEST_F(CameraMath, ScreenPointRaysPassThroughWhatProjectsThere) {
    struct Case {
        const char* name;
        Vec3 at, euler;
        bool ortho;
        bool offCentre = false; // a projection set from intrinsics, principal point moved
    };
    const Case cases[] = {
        {"straight", {0, 0, 0}, {0, 0, 0}, false},
        {"turned and tilted", {3, 4, -2}, {25, -40, 10}, false},
        {"orthographic, looking down", {0, 10, 0}, {90, 0, 0}, true},
        {"off-centre projection", {1, 0, 0}, {0, 10, 0}, false, true},
    };
    const Vec3 points[] = {{0.5f, 0.2f, 6}, {-3, 1, 12}, {2, -1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera* cam = camera(c.at, c.euler);
        cam->orthographic = c.ortho;
        if (c.offCentre) {
            Mat4 p = Mat4::perspective(50, 2, 0.1f, 100);
            // Moves the centre of the view off the middle of the screen, so an unprojection that
            // assumed a symmetric view would fail here.
            p.at(0, 2) = 0.15f;
            p.at(1, 2) = -0.1f;
            cam->setProjectionMatrix(p);
        }
        for (Vec3 local : points) {
            Vec3 world = cam->transform().transformPoint(local);
            Vec3 screen = cam->worldToScreenPoint(world);
            // The camera has no scale, so the view depth must equal the local z of the point.
            EXPECT_NEAR(screen.z, local.z, 1e-3f);
            Ray ray = cam->screenPointToRay({screen.x, screen.y});
            EXPECT_NEAR(ray.direction.length(), 1, 1e-4f);
            // Guards against a ray that runs through the right pixel but points backwards.
            EXPECT_GT(dot(ray.direction, cam->transform().forward()), 0);
            // the point lies on the ray
            Vec3 toPoint = world - ray.origin;
            // Distance along the ray to the spot nearest the point. The direction has unit length,
            // so if that spot is the point itself, the ray passes through it. This also holds for
            // orthographic rays, whose origins differ from pixel to pixel.
            float along = dot(toPoint, ray.direction);
            expectNear(ray.getPoint(along), world, 2e-3f);
            expectNear(cam->screenToWorldPoint(screen), world, 2e-3f);
        }
        GameObject::destroy(&cam->gameObject());
        // No frame runs in this test, so destroyed objects are flushed by hand before the next
        // case adds its camera.
        engine_->flushDestroyed();
    }
}

TEST_F(CameraMath, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    // Created first but never tagged, so it must be passed over.
    Camera* other = camera({}, {});
    Camera* a = camera({}, {});
    Camera* b = camera({}, {});
    a->gameObject().setTag("MainCamera");
    b->gameObject().setTag("MainCamera");
    EXPECT_EQ(Camera::main(), a);
    // A disabled camera and one on an inactive object are both skipped, and with neither left the
    // answer is null again.
    a->setEnabled(false);
    EXPECT_EQ(Camera::main(), b);
    b->gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    (void)other;
}

// Draws a tilted white quad and compares the lit pixels with the projected positions of its
// vertices, so the camera maths and the renderer cannot drift apart unnoticed. It checks both that
// each corner has a lit pixel close by and that the two outlines span the same range.
TEST_F(RenderTest, WorldToScreenPointLandsOnTheRenderedCorners) {
    struct Case {
        const char* name;
        Vec3 cameraAt, cameraEuler;
        bool ortho;
        Vec3 quadAt, quadEuler;
    };
    const Case cases[] = {
        {"perspective", {0.3f, 0.2f, -4}, {5, -8, 0}, false, {0, 0, 0}, {20, 30, 15}},
        {"orthographic", {0, 0, -4}, {0, 0, 10}, true, {0.4f, -0.2f, 0}, {-25, 15, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera* cam = addCamera(c.cameraAt);
        cam->transform().setEulerAngles(c.cameraEuler);
        cam->orthographic = c.ortho;
        // Used by the orthographic case only: 3 units over 120 rows makes 40 pixels per unit.
        cam->orthographicSize = 1.5f;
        MeshRenderer* quad =
            addObject("Quad", Mesh::quad(1.5f, 1), colorMaterial(Color::white()), c.quadAt);
        quad->transform().setEulerAngles(c.quadEuler);
        Image img = frame();

        std::vector<Vec2> lit;
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x)
                if (at(img, x, y).r > 128)
                    lit.push_back({x + 0.5f, y + 0.5f}); // centres
        // Without lit pixels the distances below would only compare starting values, so the test
        // stops here.
        ASSERT_FALSE(lit.empty()) << "nothing drawn";
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (Vec3 p : quad->mesh->positions()) {
            Vec3 s = cam->worldToScreenPoint(quad->transform().transformPoint(p));
            minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
            minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
            // a lit pixel within a pixel of each projected corner
            float best = 1e9f;
            for (Vec2 l : lit)
                best = std::min(best, (l - Vec2{s.x, s.y}).length());
            // One and a half pixels leave room for a sharp corner that covers no pixel centre.
            EXPECT_LE(best, 1.5f) << "corner at " << s.x << ", " << s.y;
        }
        // and the lit area spans the projected corners (a sharp corner may leave out one row)
        float litMinX = 1e9f, litMaxX = -1e9f, litMinY = 1e9f, litMaxY = -1e9f;
        for (Vec2 l : lit) {
            litMinX = std::min(litMinX, l.x), litMaxX = std::max(litMaxX, l.x);
            litMinY = std::min(litMinY, l.y), litMaxY = std::max(litMaxY, l.y);
        }
        // The corner check alone would accept a picture that is lit all over; comparing the
        // extents rules that out.
        EXPECT_NEAR(litMinX, minX, 1.5f);
        EXPECT_NEAR(litMaxX, maxX, 1.5f);
        EXPECT_NEAR(litMinY, minY, 1.5f);
        EXPECT_NEAR(litMaxY, maxY, 1.5f);
        // Both objects must be gone before the next frame, or the old quad would light pixels in
        // the next case.
        GameObject::destroy(&cam->gameObject());
        GameObject::destroy(&quad->gameObject());
        engine_->flushDestroyed();
    }
}
