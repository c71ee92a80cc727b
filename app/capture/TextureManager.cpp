#include "app/capture/TextureManager.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/capture/ColoringLoader.h"
#include "app/capture/ColoringSaver.h"
#include "engine/book/Book.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/image/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

namespace brimvale {

std::shared_ptr<bv::Texture2D> prepareColoringTexture(int dinoIndex, bv::Image&& picture,
                                                      int maxSide) {
    // the picture decides the size at once, so the texture starts at 1 x 1 rather than
    // zeroing a buffer of PublicValue's size that the picture replaces straight away
    auto tex = std::make_shared<bv::Texture2D>(1, 1, bv::TextureFormat::RGBA8, true);
    tex->name = "dino_" + std::to_string(dinoIndex);
    tex->setWrapMode(bv::TextureWrapMode::Repeat);
    if (!tex->fromImage(std::move(picture)))
        return nullptr;
    if (maxSide > 0)
        tex->shrinkToFit(maxSide);
    tex->buildMipmaps();
    return tex;
}

void uploadColoringTexture(bv::Texture2D& texture) {
    // nothing reads a loaded coloring back, so only the GPU copy is kept
    texture.apply(true, true);
}

std::shared_ptr<bv::Texture2D> makeColoringTexture(int dinoIndex, bv::Image&& picture,
                                                   int maxSide) {
    auto tex = prepareColoringTexture(dinoIndex, std::move(picture), maxSide);
    if (tex)
        uploadColoringTexture(*tex);
    return tex;
}

void TextureManager::start() {
    startRoutine(WaitStart());
}

bv::Routine TextureManager::WaitStart() {
    co_await bv::NextFrame{};
    // what the scene's components let go of on starting (the help pictures of the other
    // languages) goes before the colorings come
    bv::Resources::unloadUnused();
    // a capture made just before the scene opened may still be on its way to its file: the
    // frames go on meanwhile
    if (!ColoringSaver::written())
        co_await bv::WaitUntil{[] { return ColoringSaver::written(); }};
    ColoringLoader::loadTextures(
        ColoringLoader::ownedDinos(),
        [&](int i, std::shared_ptr<bv::Texture2D>&& tex, std::vector<uint8_t>&& bytes) {
            imageData = std::move(bytes);
            uploadColoringTexture(*tex);
            std::shared_ptr<bv::Texture> page;
            if (size_t(i) < materials.size() && materials[size_t(i)])
                page = std::exchange(materials[size_t(i)]->mainTexture, tex);
            else
                bv::Log::info("TextureManager: no material for dinosaur " + std::to_string(i));
            // a page that cannot be set leaves the book as it was; the next dinosaur still loads
            try {
                bv::Book* book = i < 10 ? Grassbook : Meatbook;
                int pageNumber = i < 10 ? i + 1 : i - 9;
                if (book)
                    book->setPageTexture(tex, pageNumber, true);
            } catch (const std::exception& e) {
                bv::Log::info(std::string("TextureManager: book page not set: ") + e.what());
            }
            // the uncolored page this coloring replaced goes before the next coloring comes
            bv::Resources::release(std::move(page));
        },
        maxTextureSize);
    // and what only those pages held
    bv::Resources::unloadUnused();
    // the pages still shown are read now, in the frame the loading screen hides, rather than
    // when the book first opens
    auto prepare = [](const std::shared_ptr<bv::Texture>& t) {
        if (auto* picture = dynamic_cast<bv::Texture2D*>(t.get()))
            picture->prepare();
    };
    for (const auto& m : materials)
        if (m)
            prepare(m->mainTexture);
    for (bv::Book* book : {Grassbook, Meatbook})
        for (int p = 1; book && p <= book->leafCount(); ++p)
            prepare(book->pageTexture(p));
}

} // namespace brimvale
