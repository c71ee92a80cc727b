#include "app/capture/TextureManagerInHologram.h"

#include <algorithm>

#include "app/capture/ColoringLoader.h"
#include "app/capture/TextureManager.h"
#include "app/frame/PublicValue.h"
#include "engine/image/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

namespace brimvale {

void TextureManagerInHologram::start() {
    startRoutine(WaitStart());
}

bv::Routine TextureManagerInHologram::WaitStart() {
    co_await bv::NextFrame{};
    std::vector<int> owned;
    int count = static_cast<int>(std::min<size_t>(materials.size(), 20));
    for (int i = 0; i < count; ++i)
        if (PublicValue::GetOnDinos(i) != 0)
            owned.push_back(i);
    ColoringLoader::load(owned, [&](int i, bv::Image&& picture, std::vector<uint8_t>&& bytes) {
        imageData = std::move(bytes);
        auto tex = makeColoringTexture(i, std::move(picture));
        if (tex && materials[size_t(i)])
            materials[size_t(i)]->mainTexture = tex;
    });
}

void TextureManagerInHologram::InitMaterialsColor() {
    for (auto& m : materials)
        if (m)
            m->color = color;
}

} // namespace brimvale
