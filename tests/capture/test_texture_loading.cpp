// Saved colorings coming back onto the world's materials and book pages, and the hologram's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/capture/ColoringLoader.h"
#include "app/capture/TextureManager.h"
#include "app/capture/TextureManagerInHologram.h"
#include "app/frame/AppState.h"
#include "app/frame/PublicValue.h"
#include "engine/book/Book.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Prefs.h"
#include "engine/image/ImageCodec.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

namespace bvtest {
namespace {

using brimvale::PublicValue;
using brimvale::TextureManager;
using brimvale::TextureManagerInHologram;

// The materials and both books start on the one defaultPage pointer, so a test tells loaded from
// untouched by comparing pointers, never pixels. Saved files and ownership flags have to be in
// place before the first engine step, and the result is looked at after the second.
class TextureLoading : public ::testing::Test {
protected:
    // The process id keeps test programs running side by side out of each other's files. Tests
    // within one process share the folder, which is why it is emptied both before and after each
    // of them.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bv_textures_" + std::to_string(::getpid()));
    std::unique_ptr<bv::Engine> engine;
    std::shared_ptr<bv::Texture> defaultPage = std::make_shared<bv::Texture2D>(4, 4);

    void SetUp() override {
        // Emptying comes before Prefs opens its database in this folder; the other way round it
        // would delete the file just opened.
        std::filesystem::remove_all(dir);
        bv::Paths::setPrivateDir(dir.string());
        bv::Prefs::open((dir / "prefs.sqlite").string());
        brimvale::resetAppState();
        engine = std::make_unique<bv::Engine>();
        engine->scenes().createScene("World");
    }
    void TearDown() override {
        // The engine goes down while the preferences are still open, and the folder is deleted
        // last, once nothing holds a file in it.
        engine.reset();
        bv::Prefs::close();
        std::filesystem::remove_all(dir);
    }

    // A coloring (always 2000 x 1351) whose first pixel tells the dinosaur apart.
    void saveColoring(int dino) {
        bv::Image img(2000, 1351, 4);
        // Every pixel gets a red of ten times the index: 12 gives 120 and 19 gives 190, so even
        // the last dinosaur fits in a byte.
        for (size_t i = 0; i < img.pixels.size(); i += 4) {
            img.pixels[i] = uint8_t(dino * 10);
            img.pixels[i + 3] = 255;
        }
        // A failed assertion here leaves only this helper; the calling test runs on.
        ASSERT_TRUE(bv::savePngFile(brimvale::ColoringLoader::coloringPath(dino), img));
    }
    // With withFiles false the flag is set but no file is written, which leaves the test free to
    // omit the coloring or put a bad one in its place.
    void own(std::initializer_list<int> dinos, bool withFiles = true) {
        for (int d : dinos) {
            PublicValue::OnDinos[size_t(d)] = 1;
            if (withFiles)
                saveColoring(d);
        }
    }

    bv::Book* book(const char* name) {
        auto* b = bv::GameObject::create(name)->addComponent<bv::Book>();
        b->pageCount = 10;
        // The vector counts from 0 while pageTexture counts from 1. Ten pages per book put
        // dinosaurs 0 to 9 in the grass book and 10 to 19 in the meat book, at page index % 10 +
        // 1.
        b->pages.assign(10, defaultPage);
        return b;
    }

    struct World {
        TextureManager* manager;
        bv::Book *grass, *meat;
        std::vector<std::shared_ptr<bv::Texture>> before;
    };
    World world() {
        World w;
        w.grass = book("GrassBook");
        w.meat = book("MeatBook");
        w.manager = bv::GameObject::create("Manager")->addComponent<TextureManager>();
        for (auto& m : w.manager->materials) {
            // Each slot needs a material of its own: with a shared one, a single loaded coloring
            // would show up on all of them.
            m = std::make_shared<bv::Material>();
            m->mainTexture = defaultPage;
        }
        w.manager->Grassbook = w.grass;
        w.manager->Meatbook = w.meat;
        return w;
    }
};

TEST_F(TextureLoading, NothingOwnedChangesNothing) {
    World w = world();
    engine->step();
    engine->step();
    for (auto& m : w.manager->materials)
        EXPECT_EQ(m->mainTexture, defaultPage);
    for (int p = 1; p <= 10; ++p) {
        EXPECT_EQ(w.grass->pageTexture(p), defaultPage);
        EXPECT_EQ(w.meat->pageTexture(p), defaultPage);
    }
    EXPECT_TRUE(w.manager->imageData.empty()) << "no file was read";
}

TEST_F(TextureLoading, OnlyTwelveOwnedFillsPageThreeOfTheMeatBook) {
    own({12});
    World w = world();
    engine->step(); // start
    // The first step only gets the loading going, so the old texture must still be there; the
    // second step puts the new one on.
    EXPECT_EQ(w.manager->materials[12]->mainTexture, defaultPage) << "one frame after the start";
    engine->step();
    auto tex = w.manager->materials[12]->mainTexture;
    ASSERT_NE(tex, defaultPage);
    EXPECT_EQ(tex->width(), 2000) << "the file decides the size";
    EXPECT_EQ(tex->height(), 1351);
    EXPECT_EQ(tex->wrapMode(), bv::TextureWrapMode::Repeat);
    // 12 - 10 + 1 = 3. The loops below then check that no other page or material was touched.
    EXPECT_EQ(w.meat->pageTexture(3), tex);
    for (int p = 1; p <= 10; ++p) {
        EXPECT_EQ(w.grass->pageTexture(p), defaultPage);
        if (p != 3) {
            EXPECT_EQ(w.meat->pageTexture(p), defaultPage);
        }
    }
    for (int i = 0; i < 20; ++i) {
        if (i != 12) {
            EXPECT_EQ(w.manager->materials[size_t(i)]->mainTexture, defaultPage);
        }
    }
}

TEST_F(TextureLoading, FirstAndLastDinosaursLandOnTheirBooksEnds) {
    own({0, 19});
    World w = world();
    engine->step();
    engine->step();
    EXPECT_EQ(w.grass->pageTexture(1), w.manager->materials[0]->mainTexture);
    EXPECT_EQ(w.meat->pageTexture(10), w.manager->materials[19]->mainTexture);
    // The two comparisons above would also hold if nothing had loaded and all still shared
    // defaultPage; this one rules that out.
    EXPECT_NE(w.manager->materials[0]->mainTexture, w.manager->materials[19]->mainTexture);
}

// A PNG header announcing a picture of the given size, and nothing after it.
std::string pngHeaderOnly(uint32_t w, uint32_t h) {
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length is passed explicitly because the text starts with zero bytes, which would
    // otherwise end it at once.
    png += std::string("\0\0\0\x0dIHDR", 8);
    // PNG stores numbers with the high byte first: 16000 is 0x3E80 and is written as 00 00 3E 80.
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8)
            png += char((v >> shift) & 0xff);
    // Eight bits per channel and color type 6 (RGBA), then zeros for compression, filter and
    // interlace.
    png += std::string("\x08\x06\0\0\0", 5);
    png += std::string(4, '\0'); // crc (never reached)
    return png;
}

// Good and bad files are mixed on purpose: 10 lies between two bad ones and 17 comes after them
// all, so a loader that gave up at the first failure would be caught.
TEST_F(TextureLoading, MissingCorruptAndWrongSizedFilesSkipOnlyTheirDinosaurs) {
    own({3, 10, 17});
    own({5, 9, 11, 12}, false);
    { std::ofstream(brimvale::ColoringLoader::coloringPath(9)) << "not a png at all"; }
    {
        // A perfectly valid PNG, so only its size can be the reason for skipping it.
        bv::Image small(20, 14, 4);
        ASSERT_TRUE(bv::savePngFile(brimvale::ColoringLoader::coloringPath(11), small));
    }
    // a bomb: a few bytes that would take a gigabyte once decoded
    { std::ofstream(brimvale::ColoringLoader::coloringPath(12)) << pngHeaderOnly(16000, 16000); }
    World w = world();
    // The capture has to exist before the first step, since the messages are logged while the
    // engine runs.
    bv::LogCapture log;
    engine->step();
    engine->step();
    // owned but never saved (a capture without saving, or killed before its save)
    EXPECT_TRUE(log.containsSubstring("Coloring of dinosaur 5 skipped: " +
                                      brimvale::ColoringLoader::coloringPath(5) + " is missing"));
    EXPECT_TRUE(log.containsSubstring("Coloring of dinosaur 9 skipped"));
    EXPECT_TRUE(log.containsSubstring("is 20x14, not a 2000x1351 coloring"));
    EXPECT_TRUE(log.containsSubstring("is 16000x16000, not a 2000x1351 coloring"));
    for (int d : {5, 9, 11, 12})
        EXPECT_EQ(w.manager->materials[size_t(d)]->mainTexture, defaultPage) << d;
    for (int d : {3, 10, 17})
        EXPECT_NE(w.manager->materials[size_t(d)]->mainTexture, defaultPage);
    EXPECT_EQ(w.grass->pageTexture(4), w.manager->materials[3]->mainTexture);
    EXPECT_EQ(w.meat->pageTexture(1), w.manager->materials[10]->mainTexture);
    EXPECT_EQ(w.meat->pageTexture(8), w.manager->materials[17]->mainTexture);
}

TEST_F(TextureLoading, ManyOwnedDecodeInParallelInIndexOrder) {
    for (int i = 0; i < 20; ++i)
        own({i});
    brimvale::ColoringLoader::setThreads(3);
    std::vector<int> order;
    int n = brimvale::ColoringLoader::load(
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
        [&](int i, bv::Image&& img, std::vector<uint8_t>&&) {
            EXPECT_EQ(img.pixels[0], uint8_t(i * 10));
            // The list is filled without a lock, so the test counts on the callbacks coming one at
            // a time even though three threads decode.
            order.push_back(i);
        });
    // The thread count is static and outlives the test, so the 3 must not carry over to the next
    // one.
    brimvale::ColoringLoader::setThreads(0);
    EXPECT_EQ(n, 20);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(TextureLoading, HologramLoadsOnlyAsFarAsItsList) {
    own({2, 7});
    auto* holo = bv::GameObject::create("Hologram")->addComponent<TextureManagerInHologram>();
    // Five materials cover indices 0 to 4: dinosaur 2 has a slot, while 7 is owned and saved but
    // lies past the end and must be passed over.
    for (int i = 0; i < 5; ++i)
        holo->materials.push_back(std::make_shared<bv::Material>());
    engine->step();
    engine->step();
    ASSERT_NE(holo->materials[2]->mainTexture, nullptr);
    EXPECT_EQ(holo->materials[2]->mainTexture->width(), 2000);
    for (int i : {0, 1, 3, 4})
        EXPECT_EQ(holo->materials[size_t(i)]->mainTexture, nullptr);
    holo->InitMaterialsColor();
    // The color is cleared on all five, with or without a loaded texture.
    for (auto& m : holo->materials)
        EXPECT_EQ(m->color, bv::Color(0, 0, 0, 0));
}

} // namespace
} // namespace bvtest
