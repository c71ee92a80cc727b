#include "app/world/ManageDinos.h"

#include "app/frame/PublicValue.h"

namespace brimvale {

void ManageDinos::start() {
    for (size_t i = 0; i < Dinos.size() && i < 20; ++i)
        if (Dinos[i] && PublicValue::GetOnDinos(int32_t(i)) != 0)
            Dinos[i]->setActive(true);
}

void ManageDinos::SetDinosTransform() {
    transformDinos.resize(20, nullptr);
    for (size_t i = 0; i < Dinos.size() && i < 20; ++i)
        if (Dinos[i])
            transformDinos[i] = &Dinos[i]->transform();
}

} // namespace brimvale
