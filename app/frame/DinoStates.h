#pragma once
// Per-dinosaur hunger (stored under "DinoHunger") and notification values.

#include <cstdint>
#include <vector>

#include "content/dinos/DinoContent.h"
#include "engine/core/Component.h"

namespace brimvale {

class DinoStates : public bv::Component {
public:
    static inline std::vector<int32_t> hunger = std::vector<int32_t>(DinoSpeciesCount, 0);
    static inline std::vector<int32_t> dinoNotification = std::vector<int32_t>(DinoSpeciesCount, 0);

    static void SetDinoHunger(int32_t index, int32_t flag); // stores the whole list
    static void SetDinoHunger(std::vector<int32_t> flag);   // not stored
    static int32_t GetDinoHunger(int32_t index);
    static void SetDinoNotification(int32_t index, int32_t flag);
    static int32_t GetDinoNotification(int32_t index);
};

} // namespace brimvale
