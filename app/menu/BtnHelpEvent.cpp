#include "app/menu/BtnHelpEvent.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"

namespace brimvale {

bv::Event<std::string, int>& BtnHelpEvent::OnClickedHelp() {
    static bv::Event<std::string, int> event;
    return event;
}

void BtnHelpEvent::Click() {
    // the sound is a nicety: the step runs whatever happens to it
    try {
        if (auto* sound = getComponent<bv::AudioSource>())
            sound->play();
    } catch (...) {
    }
    OnClickedHelp()(gameObject().name(), step);
}

} // namespace brimvale
