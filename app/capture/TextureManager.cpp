#include "app/capture/TextureManager.h"

#include <algorithm>
#include <exception>

#include "app/capture/ColoringLoader.h"
#include "app/frame/PublicValue.h"
#include "engine/book/Book.h"
#include "engine/core/Log.h"
#include "engine/image/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

namespace brimvale {

std::shared_ptr<bv::Texture2D> makeColoringTexture(int dinoIndex, bv::Image&& picture) {
    auto tex = std::make_shared<bv::Texture2D>(std::max(1, PublicValue::GetTexWidth()),
                                               std::max(1, PublicValue::GetTexHeight()),
                                               bv::TextureFormat::RGBA8, true);
    tex->name = "dino_" + std::to_string(dinoIndex);
    tex->setWrapMode(bv::TextureWrapMode::Repeat);
    if (!tex->fromImage(std::move(picture)))
        return nullptr;
    // nothing reads a loaded coloring back, so only the GPU copy is kept
    tex->apply(true, true);
    return tex;
}

void TextureManager::start() {
    startRoutine(WaitStart());
}

bv::Routine TextureManager::WaitStart() {
    co_await bv::NextFrame{};
    std::vector<int> owned;
    for (int i = 0; i < 20; ++i)
        if (PublicValue::GetOnDinos(i) != 0)
            owned.push_back(i);
    ColoringLoader::load(owned, [&](int i, bv::Image&& picture, std::vector<uint8_t>&& bytes) {
        imageData = std::move(bytes);
        auto tex = makeColoringTexture(i, std::move(picture));
        if (!tex)
            return;
        if (size_t(i) < materials.size() && materials[size_t(i)])
            materials[size_t(i)]->mainTexture = tex;
        else
            bv::Log::info("TextureManager: no material for dinosaur " + std::to_string(i));
        // a page that cannot be set leaves the book as it was; the next dinosaur still loads
        try {
            bv::Book* book = i < 10 ? Grassbook : Meatbook;
            int page = i < 10 ? i + 1 : i - 9;
            if (book)
                book->setPageTexture(tex, page, true);
        } catch (const std::exception& e) {
            bv::Log::info(std::string("TextureManager: book page not set: ") + e.what());
        }
    });
}

} // namespace brimvale
