// The hologram scene's controller: which dinosaur shows, its animation cycle, the turntable, the
// view change, the sliders and the way back to the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/capture/ColoringLoader.h"
#include "app/hologram/HologramPlaneSetting.h"
#include "engine/anim/Animator.h"
#include "engine/image/ImageCodec.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ModelInstance.h"
#include "engine/render/Texture.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UI.h"
#include "tests/hologram/HologramFixture.h"

using brimvale::HologramManager;
using brimvale::PublicValue;

namespace {

class HologramScene : public bvtest::HologramFixture {};

// Degrees between two rotations.
float angleBetween(bv::Quat a, bv::Quat b) {
    // The angle is twice the arc cosine of the dot product. A turn of 50 degrees against no turn
    // gives cos 25 = 0.906 and so 50 again. The absolute value is needed because q and -q are the
    // same rotation, and min keeps rounding above 1 from making acos return NaN. Results run from
    // 0 to 180, so a full turn reads as 0.
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2 * std::acos(std::min(1.0f, d)) * 180 / 3.14159265f;
}

// Needs a shown dinosaur: currentDino() is null when the number is outside the list.
float state(HologramManager& m) {
    return m.currentDino()->getComponent<bv::Animator>()->getFloat("State");
}

TEST_F(HologramScene, ShowsTheCurrentDinosaurAloneWithItsModel) {
    HologramManager* m = open(5);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->dinoObj.size(), 20u);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(m->dinoObj[i]->activeSelf(), i == 5) << i;
    auto* model = m->dinoObj[5]->getComponent<bv::ModelInstance>();
    ASSERT_NE(model->modelRoot(), nullptr);
    // on the views' layer only, so the picture's camera never sees it
    for (auto* r : model->modelRoot()->getComponentsInChildren<bv::MeshRenderer>())
        EXPECT_EQ(r->gameObject().layer(), m->dinoObj[5]->layer());
    frames(2);
    EXPECT_GT(m->dinoObj[5]->getComponent<bv::Animator>()->boundPartCount(), 0u);

    // Switching must also turn off number 5, which open() had shown.
    m->SetDinoOnOff(12);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(m->dinoObj[i]->activeSelf(), i == 12) << i;
}

TEST_F(HologramScene, DinoNumberOutsideTheListShowsAndTurnsNothing) {
    // -1 and 20 are the nearest numbers outside 0 to 19, and 1000 lies far beyond.
    for (int dino : {-1, 20, 1000}) {
        HologramManager* m = open(dino);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->currentDino(), nullptr);
        // One second of frames, in which a running turntable would have turned about 50 degrees.
        frames(60);
        for (bv::GameObject* d : m->dinoObj)
            EXPECT_FALSE(d->activeSelf()) << dino;
        for (bv::GameObject* d : m->dinoObj)
            EXPECT_EQ(angleBetween(d->transform().parent()->localRotation(), bv::Quat{}), 0)
                << dino;
    }
}

TEST_F(HologramScene, StateRampsToOneAndAHalfAndRestartsEveryFifteenSeconds) {
    HologramManager* m = open(3);
    for (bv::Camera* c : bv::Camera::all()) // half a minute of frames: no pictures needed
        c->setEnabled(false);
    float highest = 0;
    std::vector<int> restarts; // frames at which "State" fell back to 0
    float previous = state(*m);
    // 31 seconds are 1860 frames, enough for the restarts near frames 900 and 1800 but not for a
    // third near 2700.
    for (int f = 1; f <= 60 * 31; ++f) {
        engine->step();
        float s = state(*m);
        highest = std::max(highest, s);
        // The value may only rise or drop straight to 0, so each fall counts as a restart.
        if (s < previous) {
            restarts.push_back(f);
            EXPECT_EQ(s, 0) << "frame " << f;
        }
        // Frame 450 is 7.5 seconds, half of the 15-second cycle, so the value is half of 1.5. The
        // ramp gains 0.1 a second.
        if (f == 60 * 7 + 30) {
            EXPECT_NEAR(s, 0.75f, 0.01f) << "halfway through the first cycle";
        }
        previous = s;
    }
    EXPECT_LE(highest, 1.5f);
    EXPECT_GE(highest, 1.49f);
    ASSERT_EQ(restarts.size(), 2u);
    // The tolerance of 0.05 seconds allows three frames either way.
    EXPECT_NEAR(restarts[0] / 60.0, 15, 0.05);
    EXPECT_NEAR((restarts[1] - restarts[0]) / 60.0, 15, 0.05);
}

TEST_F(HologramScene, TurntableStillViewAndBackWithPlanesTurnedFullCircle) {
    HologramManager* m = open(11);
    // The rotation is on the dinosaur's parent, so that is the transform to measure.
    bv::Transform& turntable = *m->currentDino()->transform().parent();
    auto* planes = bv::GameObject::find("Planes")->getComponent<brimvale::HologramPlaneSetting>();
    ASSERT_EQ(planes->planes.size(), 4u);
    // The planes' own starting rotations are kept, since the turns below are measured from them.
    std::vector<bv::Quat> start;
    for (bv::GameObject* p : planes->planes)
        start.push_back(p->transform().localRotation());

    frames(60);
    EXPECT_NEAR(angleBetween(turntable.localRotation(), bv::Quat{}), 50, 1.5)
        << "50 degrees a second";

    m->ChangeStateHologram();
    EXPECT_EQ(m->isTopView, 1);
    // 75 frames are 1.25 seconds, which leaves a quarter of a second after the tweens end.
    frames(75); // the tweens take a second
    EXPECT_NEAR(angleBetween(turntable.localRotation(), bv::Quat{}), 0, 0.01) << "facing front";
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(angleBetween(planes->planes[i]->transform().localRotation(), start[i]), 180,
                    0.1);

    m->ChangeStateHologram();
    // The value counts presses rather than switching between 0 and 1. The odd press stopped the
    // turntable and this even one starts it again.
    EXPECT_EQ(m->isTopView, 2);
    frames(75);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(angleBetween(planes->planes[i]->transform().localRotation(), start[i]), 0, 0.1)
            << "a full turn after two presses";
    // 75 / 60 × 50 gives 62.5 degrees, so the turntable starts from the front at the press itself
    // and does not wait for the planes' tweens.
    EXPECT_NEAR(angleBetween(turntable.localRotation(), bv::Quat{}), 75 / 60.0 * 50, 1.5)
        << "turning again";
}

TEST_F(HologramScene, SlidersPlaceCamerasAndPlanes) {
    HologramManager* m = open(0);
    struct Case {
        float zoom, position;
        float cameraDistance, planeDistance;
    };
    // Cameras stand 1.5 - zoom from the middle and planes 5 + position. For the last case that is
    // 1.5 - 0.6 = 0.9 and 5 + 1 = 6. Position does not move the cameras, and zoom does not move
    // the planes.
    for (Case c : {Case{1.5f, 0, 0, 5}, Case{0, 1.5f, 1.5f, 6.5f}, Case{0.6f, 1, 0.9f, 6}}) {
        // these extremes may lie beyond the scene's slider ranges: set the values as they are
        m->sliderZoom->value = c.zoom;
        m->sliderPosition->value = c.position;
        // Called directly after the values are written; this one call applies both sliders.
        m->SetZoom();
        const float d = c.cameraDistance, p = c.planeDistance;
        // The order is front, back, left, right for cameras and planes alike, with the front on
        // negative z.
        const bv::Vec3 cameraAt[4] = {{0, 0, -d}, {0, 0, d}, {-d, 0, 0}, {d, 0, 0}};
        const bv::Vec3 planeAt[4] = {{0, 0, -p}, {0, 0, p}, {-p, 0, 0}, {p, 0, 0}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_LT((m->cameras[i]->transform().localPosition() - cameraAt[i]).length(), 1e-5f)
                << "camera " << i << " at zoom " << c.zoom;
            EXPECT_LT((m->planes[i]->transform().localPosition() - planeAt[i]).length(), 1e-5f)
                << "plane " << i << " at position " << c.position;
        }
    }
}

TEST_F(HologramScene, DraggingTheZoomSliderBringsTheCamerasCloser) {
    HologramManager* m = open(0);
    const float before = m->cameras[0]->transform().position().z;
    bv::Rect r;
    ASSERT_TRUE(bv::UI::screenRect(m->sliderZoom->gameObject(), r));
    // One pixel inside the right edge, so the touch still lands on the slider while asking for
    // nearly its maximum.
    bv::Vec2 right{r.x + r.width - 1, r.y + r.height / 2};
    bv::Input::injectTouchDown(0, right);
    engine->step();
    bv::Input::injectTouchUp(0);
    engine->step();
    EXPECT_NEAR(m->sliderZoom->value, m->sliderZoom->maxValue, 0.02f);
    const float after = m->cameras[0]->transform().position().z;
    EXPECT_GT(after, before) << "the front camera moved toward the middle";
    // Even at full zoom the front camera stays on its own side of the turntable.
    EXPECT_LT(after, m->currentDino()->transform().parent()->position().z);
}

TEST_F(HologramScene, TheSavedColoringIsTheShownDinosaursSkin) {
    bv::Image coloring(2000, 1351, 4);
    for (size_t i = 0; i < coloring.pixels.size(); i += 4) {
        coloring.pixels[i] = 200;
        coloring.pixels[i + 3] = 255;
    }
    // The folder must exist before the picture is saved. The saving and the SetOnDinos mark both
    // come before open(), so the scene finds them when it starts.
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(bv::savePngFile(brimvale::ColoringLoader::coloringPath(4), coloring));
    PublicValue::SetOnDinos(4, 1);
    HologramManager* m = open(4);
    auto* model = m->dinoObj[4]->getComponent<bv::ModelInstance>();
    ASSERT_NE(model->material, nullptr);
    // Taken before more frames run, because the coloring replaces this texture during them and the
    // page is needed for both comparisons below.
    auto page = model->material->mainTexture;
    frames(2);
    auto renderers = model->modelRoot()->getComponentsInChildren<bv::MeshRenderer>();
    ASSERT_FALSE(renderers.empty());
    // All parts share one material, so changing its texture once gives the whole model its new
    // skin.
    for (auto* r : renderers)
        EXPECT_EQ(r->sharedMaterial(), model->material);
    ASSERT_NE(model->material->mainTexture, nullptr);
    EXPECT_NE(model->material->mainTexture, page) << "the uncolored page gave way to the coloring";
    // The saved picture is 2000 pixels wide, which ties the new texture to that file.
    EXPECT_EQ(model->material->mainTexture->width(), 2000);

    // the skin outlives the scene; the coloring does not stay in memory with it
    std::shared_ptr<bv::Material> skin = model->material;
    // The local shared pointer keeps the material alive past the scene that owned the model, so
    // its texture can be checked afterwards.
    engine->scenes().loadScene("00_Init");
    frames(2);
    EXPECT_EQ(skin->mainTexture, page);
}

TEST_F(HologramScene, SceneNumberFiveOpensItThroughTheLoadingScene) {
    // Both numbers are set before the loading scene opens, as it goes by the scene number and the
    // hologram by the dinosaur number.
    PublicValue::DinoNumber = 8;
    PublicValue::SetSceneNumber(5);
    engine->scenes().loadScene("04_Loading");
    int shown = -1;
    for (int f = 1; f <= 120 && shown < 0; ++f) {
        engine->step();
        // The hologram scene can be present while the loading screen still covers it, so both
        // conditions must hold. The count stays at -1 if that does not happen within 120 frames.
        if (engine->scenes().sceneByName("07_Hologram") && !bv::GameObject::find("LoadingRoot"))
            shown = f;
    }
    ASSERT_GT(shown, 0) << "the loading screen gave way to the hologram";
    EXPECT_LT(shown, 30) << "without the world's extra wait";
    frames(2);
    auto* m = bv::GameObject::find("HologramManager")->getComponent<HologramManager>();
    EXPECT_TRUE(m->dinoObj[8]->activeSelf());
    // With two scenes open during the change, the main camera must end up being the hologram's
    // own.
    EXPECT_EQ(bv::Camera::main(), bv::GameObject::find("Main Camera")->getComponent<bv::Camera>());
}

TEST_F(HologramScene, TheWorldsHologramButtonOpensItWithTheChosenDinosaur) {
    bv::LogCapture quiet;             // the world's lines about colorings this test never saved
    bv::Prefs::setInt("helpmode", 1); // a child who has had the tour
    PublicValue::SetOnDinos(11, 1);
    PublicValue::DinoNumber = 11;
    PublicValue::SetSceneNumber(2);
    engine->scenes().loadScene("04_Loading");
    // Steps up to 600 frames, ten seconds, and checks after each one. A false result makes the
    // calling assertion fail instead of hanging the test.
    auto waitFor = [&](auto shown) {
        for (int f = 0; f < 600; ++f) {
            engine->step();
            if (shown())
                return true;
        }
        return false;
    };
    bv::GameObject* button = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // Assigned inside the condition, so once the wait succeeds the pointer is the button found
        // in that last frame.
        button = bv::GameObject::find("WorldInterface/HologramButton");
        return button && !bv::GameObject::find("LoadingRoot");
    })) << "the world shows, with its hologram button";
    bv::Rect r;
    ASSERT_TRUE(bv::UI::screenRect(*button, r));
    bv::Input::injectTouchDown(0, {r.x + r.width / 2, r.y + r.height / 2});
    engine->step();
    bv::Input::injectTouchUp(0);
    ASSERT_TRUE(waitFor([&] {
        return engine->scenes().sceneByName("07_Hologram") && !bv::GameObject::find("LoadingRoot");
    })) << "the hologram opened";
    // Pressing the button changed the scene number from 2, the world, to 5, the hologram; the test
    // itself never sets 5.
    EXPECT_EQ(PublicValue::SceneNumber, 5);
    frames(2);
    auto* m = bv::GameObject::find("HologramManager")->getComponent<HologramManager>();
    EXPECT_EQ(m->currentDino(), m->dinoObj[11]);
    EXPECT_TRUE(m->dinoObj[11]->activeSelf());
}

TEST_F(HologramScene, GoWorldPassesThroughTheLoadingScene) {
    HologramManager* m = open(2);
    m->GoWorld();
    // One frame completes the change: the loading scene is open and the hologram already gone, so
    // the two do not stay side by side.
    engine->step();
    EXPECT_EQ(PublicValue::SceneNumber, 2);
    EXPECT_NE(engine->scenes().sceneByName("04_Loading"), nullptr);
    EXPECT_EQ(engine->scenes().sceneByName("07_Hologram"), nullptr);
}

} // namespace
