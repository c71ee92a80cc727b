/*
 * Holds hunger and notification values in static lists shared by the whole process. The indexed
 * setters and getters check the index first: a bad write changes nothing and a bad read gives 0.
 * Only the indexed hunger setter reaches the preferences.
 */
#include "app/frame/DinoStates.h"

#include "app/frame/AppState.h"
#include "app/frame/IntListText.h"
#include "engine/core/Log.h"

namespace brimvale {

static bool validIndex(const std::vector<int32_t>& list, int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(list.size());
}

void DinoStates::SetDinoHunger(int32_t index, int32_t flag) {
    if (!validIndex(hunger, index)) {
        bv::Log::info("SetDinoHunger: " + std::to_string(index) + " is not a dino index");
        return;
    }
    // Restoring must come first: the whole list is stored below, so entries not yet read back
    // would overwrite the saved ones.
    ensureStoredListsRestored();
    hunger[static_cast<size_t>(index)] = flag;
    writeIntList("DinoHunger", hunger);
}

void DinoStates::SetDinoHunger(std::vector<int32_t> flag) {
    hunger = std::move(flag);
}

int32_t DinoStates::GetDinoHunger(int32_t index) {
    return validIndex(hunger, index) ? hunger[static_cast<size_t>(index)] : 0;
}

void DinoStates::SetDinoNotification(int32_t index, int32_t flag) {
    if (validIndex(dinoNotification, index))
        dinoNotification[static_cast<size_t>(index)] = flag;
}

int32_t DinoStates::GetDinoNotification(int32_t index) {
    return validIndex(dinoNotification, index) ? dinoNotification[static_cast<size_t>(index)] : 0;
}

} // namespace brimvale
