// Renderer figures: reading the screen into a texture (the capture's grab), drawing a frame of a
// dinosaur-sized scene, and the memory that twenty 2000 x 1351 colorings take once drawn.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/image/ImageCodec.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"

using namespace bv;

namespace {

// An engine with a headless renderer, a camera and a light. The engine owns the renderer; render
// only borrows it and must not be used once engine is reset.
struct Stage {
    std::optional<Engine> engine;
    RenderSystem* render = nullptr;

    // Gives false when no renderer can be created. render is then still null, so callers have to
    // skip the benchmark instead of going on.
    bool open(int w, int h) {
        engine.emplace();
        engine->scenes().createScene("Bench");
        RenderConfig c;
        c.width = w;
        c.height = h;
        c.headless = true;
        auto rs = RenderSystem::create(c);
        if (!rs)
            return false;
        render = engine->addSubsystem(std::move(rs));
        auto* cam = GameObject::create("Main Camera")->addComponent<Camera>();
        cam->transform().setPosition({0, 2, -8});
        cam->transform().setEulerAngles({10, 0, 0});
        GameObject::create("Sun")->addComponent<Light>()->transform().setEulerAngles({50, -30, 0});
        return true;
    }
};

// The kernel counts in pages, and the second number is the resident part: 25600 pages of 4096
// bytes give 100 MB. If the file can't be read, both numbers stay 0 and so does the result.
double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A colorful 2000 x 1351 page, as PNG bytes.
std::vector<uint8_t> pagePng() {
    Image img(2000, 1351, 4);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Red grows from left to right and green from top to bottom. Blue is a checkerboard of
            // 40-pixel cells: (40, 0) lies in cell (1, 0), whose XOR is odd, and gets 220, while
            // (40, 40) gets 40.
            uint8_t* p = img.pixel(x, y);
            p[0] = uint8_t(x * 255 / 2000), p[1] = uint8_t(y * 255 / 1351);
            p[2] = uint8_t(((x / 40) ^ (y / 40)) & 1 ? 220 : 40), p[3] = 255;
        }
    std::vector<uint8_t> png;
    encodePng(img, png);
    return png;
}

void BM_ReadScreen1280x720(benchmark::State& state) {
    const auto format = static_cast<TextureFormat>(state.range(0));
    Stage s;
    if (!s.open(1280, 720)) {
        state.SkipWithError("no headless OpenGL");
        return;
    }
    auto* cube = GameObject::create("Cube")->addComponent<MeshRenderer>();
    cube->mesh = Mesh::cube(2);
    cube->materials = {Material::create("Standard")};
    // One frame is drawn before timing starts, so the loop reads back a rendered picture.
    s.engine->step();
    Texture2D grab(1280, 720, format, false);
    for (auto _ : state) {
        s.render->readScreen(grab);
        grab.apply();
        benchmark::DoNotOptimize(grab.rawPixels().data());
    }
    // Counts the pixel data of one grab per pass: at 3 bytes a pixel, 1280 x 720 is 2764800 bytes.
    state.SetBytesProcessed(state.iterations() * 1280 * 720 * Texture2D::bytesPerPixel(format));
    state.SetLabel(format == TextureFormat::RGB8 ? "RGB8 (the capture's grab)" : "RGBA8");
}
BENCHMARK(BM_ReadScreen1280x720)
    ->Arg(static_cast<int>(TextureFormat::RGB8))
    ->Arg(static_cast<int>(TextureFormat::RGBA8))
    ->Unit(benchmark::kMillisecond);

void BM_FrameOfTwentyDinos(benchmark::State& state) {
    Stage s;
    if (!s.open(1280, 720)) {
        state.SkipWithError("no headless OpenGL");
        return;
    }
    // All twenty objects share this texture and one sphere mesh, but each gets a material of its
    // own.
    auto tex = std::make_shared<Texture2D>(1, 1);
    tex->loadImage(pagePng(), true);
    auto sphere = Mesh::sphere(0.5f, 48, 32); // about 3000 triangles each
    for (int i = 0; i < 20; ++i) {
        auto* r = GameObject::create("Dino")->addComponent<MeshRenderer>();
        r->mesh = sphere;
        auto m = Material::create("Standard");
        m->mainTexture = tex;
        r->materials = {m};
        // Five columns and four rows, 1.5 apart: i = 7 is column 2, row 1, and lands at x = 0, z =
        // 1.5.
        r->transform().setPosition({float(i % 5) * 1.5f - 3, 0, float(i / 5) * 1.5f});
    }
    for (auto _ : state)
        s.engine->step();
    state.counters["draws"] = s.render->lastDrawCount();
}
BENCHMARK(BM_FrameOfTwentyDinos)->Unit(benchmark::kMillisecond);

// Twenty colorings decoded and drawn in one frame; the resident size growth is the figure.
void BM_TwentyColorings(benchmark::State& state) {
    // The argument says whether to keep the CPU copy, while loadImage is passed the opposite,
    // hence the negation further down.
    const bool keepReadable = state.range(0) != 0;
    // Encoded before the baseline is read, so neither the time nor the memory of making the PNG
    // counts as growth.
    const std::vector<uint8_t> png = pagePng();
    for (auto _ : state) {
        state.PauseTiming();
        Stage s;
        if (!s.open(1280, 720)) {
            state.SkipWithError("no headless OpenGL");
            return;
        }
        // An empty frame first, so what the renderer allocates for it is already in the baseline.
        s.engine->step();
        double before = residentMegabytes();
        state.ResumeTiming();
        std::vector<std::shared_ptr<Texture2D>> colorings;
        for (int i = 0; i < 20; ++i) {
            auto tex = std::make_shared<Texture2D>(1, 1);
            // The PNG is decoded anew for each object, so there are twenty separate textures,
            // unlike the shared one in the frame benchmark.
            tex->loadImage(png, !keepReadable);
            auto* r = GameObject::create("Dino")->addComponent<MeshRenderer>();
            r->mesh = Mesh::quad();
            auto m = Material::create("Unlit/Texture");
            m->mainTexture = tex;
            r->materials = {m};
            r->transform().setPosition({float(i % 5) - 2, float(i / 5) - 1.5f, 0});
            colorings.push_back(tex);
        }
        s.engine->step(); // every texture uploaded
        state.PauseTiming();
        // Read while colorings and the materials still hold the textures; after the clean-up below
        // the growth would no longer show them.
        state.counters["rss_growth_MB"] = residentMegabytes() - before;
        colorings.clear();
        // Torn down by hand while the clock is stopped. Left to the end of the scope, the engine
        // would be destroyed after ResumeTiming and its shutdown would be timed.
        s.engine.reset();
        state.ResumeTiming();
    }
    state.SetLabel(keepReadable ? "readable (CPU copy kept)" : "made no longer readable");
}
BENCHMARK(BM_TwentyColorings)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
