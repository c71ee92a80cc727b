// The hologram picture as a reflecting pyramid standing on its tip in the middle of the screen
// shows it: each face mirrors the quarter of the screen in front of it, the screen's outer edge
// at the top of what its viewer sees. Two markers stand by the (hidden) dinosaur: red above the
// middle and green to the front-left. Every viewer must see red at the top, and green on the
// side the real object would be on from where that viewer stands.
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/image/Image.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "tests/hologram/HologramFixture.h"

namespace {

class HologramPicture : public bvtest::HologramFixture {
protected:
    void SetUp() override {
        screenWidth = 1280;
        screenHeight = 720;
        HologramFixture::SetUp();
        if (!bv::RenderSystem::current())
            GTEST_SKIP() << "no headless OpenGL here";
    }

    // a cube by the turntable, on the dinosaurs' layer
    void marker(const brimvale::HologramManager& m, const char* name, bv::Vec3 offset,
                bv::Color color) {
        bv::GameObject* stage = bv::GameObject::find("Stage");
        auto* g = bv::GameObject::create(name, &stage->transform());
        g->setLayer(m.dinoObj.front()->layer());
        g->transform().setLocalPosition(offset);
        g->transform().setLocalScale({0.8f, 0.8f, 0.8f});
        auto* r = g->addComponent<bv::MeshRenderer>();
        r->mesh = bv::Mesh::cube();
        auto paint = std::make_shared<bv::Material>(bv::Shader::find("Unlit/Color"));
        paint->color = color;
        r->materials = {paint};
    }
};

struct Seen {
    int count = 0;
    float u = 0, v = 0; // mean position in the viewer's picture, -1..1, v up
};

TEST_F(HologramPicture, EveryFaceOfThePyramidSeesItsViewUpright) {
    // no dinosaur: the markers alone
    brimvale::HologramManager* m = open(-1);
    ASSERT_NE(m, nullptr);
    marker(*m, "Red", {0, 1.5f, 0}, {1, 0, 0, 1});
    marker(*m, "Green", {-1.3f, 0, -1.3f}, {0, 1, 0, 1});
    frames(2);
    bv::Image screen;
    ASSERT_TRUE(bv::RenderSystem::current()->readScreenImage(screen));

    bv::Camera* picture = bv::Camera::main();
    ASSERT_NE(picture, nullptr);
    const float unitsPerPixel = 2 * picture->orthographicSize / float(screen.height);
    // each face: the middle of its plane on the ground (x, z), and the directions of its viewer's
    // right and up on the ground
    struct Face {
        const char* name;
        float cx, cz, rx, rz, ux, uz;
        float greenSide; // where the green marker is for this viewer: -1 left, +1 right
    };
    const Face faces[] = {{"front", 0, -5, 1, 0, 0, -1, -1},
                          {"back", 0, 5, -1, 0, 0, 1, 1},
                          {"left", -5, 0, 0, -1, -1, 0, 1},
                          {"right", 5, 0, 0, 1, 1, 0, -1}};
    for (const Face& f : faces) {
        Seen red, green;
        for (int row = 0; row < screen.height; ++row)
            for (int col = 0; col < screen.width; ++col) {
                const uint8_t* px = screen.row(row) + col * 3;
                float x = (col + 0.5f - screen.width / 2.0f) * unitsPerPixel;
                float z = (screen.height / 2.0f - row - 0.5f) * unitsPerPixel;
                // the viewer's picture: the plane is 5 units a side
                float u = ((x - f.cx) * f.rx + (z - f.cz) * f.rz) / 2.5f;
                float v = ((x - f.cx) * f.ux + (z - f.cz) * f.uz) / 2.5f;
                if (std::fabs(u) > 1 || std::fabs(v) > 1)
                    continue;
                Seen* s = px[0] > 150 && px[1] < 80   ? &red
                          : px[1] > 150 && px[0] < 80 ? &green
                                                      : nullptr;
                if (!s)
                    continue;
                ++s->count;
                s->u += u;
                s->v += v;
            }
        ASSERT_GT(red.count, 50) << f.name;
        ASSERT_GT(green.count, 50) << f.name;
        red.u /= red.count, red.v /= red.count, green.u /= green.count, green.v /= green.count;
        EXPECT_GT(red.v, 0.15f) << f.name << ": red is above the middle";
        EXPECT_NEAR(red.u, 0, 0.1f) << f.name;
        EXPECT_NEAR(green.v, 0, 0.1f) << f.name << ": green at the cameras' height";
        EXPECT_GT(green.u * f.greenSide, 0.1f)
            << f.name << ": green on the viewer's " << (f.greenSide < 0 ? "left" : "right");
    }
    // black around and between the views
    for (auto [col, row] : {std::pair{screen.width / 2, screen.height / 2}, std::pair{2, 2}})
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(screen.row(row)[col * 3 + c], 0) << col << ", " << row;
}

} // namespace
