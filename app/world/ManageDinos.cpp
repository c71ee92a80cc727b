/*
 * Activates each listed dinosaur whose GetOnDinos value is not zero. It deactivates none, so those
 * not owned have to be inactive already; null entries are skipped.
 */
#include "app/world/ManageDinos.h"

#include "app/frame/PublicValue.h"

namespace brimvale {

void ManageDinos::start() {
    for (size_t i = 0; i < Dinos.size() && i < size_t(DinoSpeciesCount); ++i)
        if (Dinos[i] && PublicValue::GetOnDinos(int32_t(i)) != 0)
            Dinos[i]->setActive(true);
}

void ManageDinos::SetDinosTransform() {
    transformDinos.resize(DinoSpeciesCount, nullptr);
    for (size_t i = 0; i < Dinos.size() && i < size_t(DinoSpeciesCount); ++i)
        if (Dinos[i])
            transformDinos[i] = &Dinos[i]->transform();
}

} // namespace brimvale
