#include "app/stage/CoinEvent.h"

#include "app/stage/StageEffects.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tweens.h"

namespace brimvale {

void CoinEvent::update() {
    transform().rotate(bv::Vec3::up(), 50 * bv::Time::deltaTime(), bv::Space::Self);
}

void CoinEvent::onTriggerEnter(bv::Collider& other) {
    if (!other.gameObject().compareTag("Dino"))
        return;
    spawnEffect(effect01, transform().position(), transform().rotation());
    startRoutine(AudioStart());
}

bv::Routine CoinEvent::AudioStart() {
    if (auto* source = getComponent<bv::AudioSource>())
        source->play();
    for (auto* r : gameObject().getComponentsInChildren<bv::MeshRenderer>(true))
        r->setEnabled(false);
    bool first = !removing_;
    removing_ = true;
    co_await bv::WaitSeconds{0.5f};
    // a second touch restarts the sound; the removal stays half a second after the first
    if (first)
        bv::GameObject::destroy(&gameObject());
}

void CoinEvent::EventStart() {
    // the bob's far end: 0.1 along the coin's own up, as a copy of the coin moved there would be
    bv::Vec3 target = transform().position() + transform().rotation() * bv::Vec3{0, 0.1f, 0};
    bv::TweenOptions options;
    options.loopType = bv::LoopType::PingPong;
    bv::Tweens::moveTo(gameObject(), target, 1.0f, options);
}

} // namespace brimvale
