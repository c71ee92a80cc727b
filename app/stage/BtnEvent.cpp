#include "app/stage/BtnEvent.h"

#include "engine/audio/AudioSource.h"

namespace brimvale {

bv::Event<const std::string&>::Id BtnEvent::Subscribe(ClickAction action) {
    return OnClicked.subscribe(std::move(action));
}

void BtnEvent::Unsubscribe(bv::Event<const std::string&>::Id id) {
    OnClicked.unsubscribe(id);
}

void BtnEvent::Click() {
    if (audioBtn) {
        if (auto* source = getComponent<bv::AudioSource>())
            source->play();
        return;
    }
    if (btnActive)
        return;
    // the name is copied: a handler may destroy this button's scene
    std::string objName = gameObject().name();
    OnClicked(objName);
}

} // namespace brimvale
