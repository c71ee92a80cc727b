// Peak memory of the world's coloring loading: a headless scene whose TextureManager loads 20
// owned colorings onto 20 materials (drawn on 20 quads) and two books, run for a few frames.
//
//   build/bench/capture/capture_memory --prepare DIR      # writes DIR/dino_0..19.png once
//   /usr/bin/time -v build/bench/capture/capture_memory DIR   # "Maximum resident set size"
//
// It also prints its resident and peak memory after the scene is made, once the colorings are
// loaded and after 30 frames.

#include <cstdio>
#include <cstring>
#include <string>

#include "app/capture/CaptureRunner.h"
#include "app/capture/TextureManager.h"
#include "app/frame/AppState.h"
#include "app/frame/PublicValue.h"
#include "bench/ProcessMemory.h"
#include "bench/capture/BenchColorings.h"
#include "engine/book/Book.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"

namespace {

void printMemory(const char* stage) {
    const bv::bench::ProcessMemory m = bv::bench::processMemory();
    std::fprintf(stderr, "%-18s resident %6.1f MB, peak %6.1f MB\n", stage, m.residentMB, m.peakMB);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--prepare") == 0)
        return bvbench::writeColorings(argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: capture_memory [--prepare] DIR\n");
        return 2;
    }
    bv::Paths::setAssetDir(BRIMVALE_ASSET_DIR);
    bv::Paths::setPrivateDir(argv[1]);
    brimvale::registerCaptureSceneTypes();
    for (int i = 0; i < 20; ++i)
        brimvale::PublicValue::OnDinos[size_t(i)] = 1;

    bv::Engine engine;
    if (!bvbench::addHeadlessRenderer(engine, 1280, 720))
        return 1;
    engine.scenes().createScene("03_World");
    auto* cam = bv::GameObject::create("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setPosition({0, 0, -12});
    cam->addComponent<bv::Camera>();
    auto* manager =
        bv::GameObject::create("TextureManager")->addComponent<brimvale::TextureManager>();
    auto quad = bv::Mesh::quad(1, 0.6755f);
    for (int i = 0; i < 20; ++i) {
        auto m = std::make_shared<bv::Material>();
        manager->materials[size_t(i)] = m;
        auto* obj = bv::GameObject::create("Dino" + std::to_string(i));
        obj->transform().setPosition({float(i % 5) * 1.2f - 2.4f, float(i / 5) * 0.8f - 1.2f, 0});
        auto* r = obj->addComponent<bv::MeshRenderer>();
        r->mesh = quad;
        r->materials = {m};
    }
    for (const char* name : {"GrassBook", "MeatBook"}) {
        auto* book = bv::GameObject::create(name)->addComponent<bv::Book>();
        book->pageCount = 10;
        (std::string(name) == "GrassBook" ? manager->Grassbook : manager->Meatbook) = book;
    }
    // resident memory at each stage, so the peak can be told apart from what stays
    engine.run(1);
    printMemory("scene made");
    engine.run(1);
    printMemory("colorings loaded");
    engine.run(28);
    printMemory("30 frames drawn");
    return 0;
}
