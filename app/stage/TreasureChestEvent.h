#pragma once
// A treasure chest holding one letter. The first touch by the dinosaur (tag "Dino") opens it:
// "Ani01" plays, the letter rises and is spoken, effect02 shows, the opening sound plays and the
// stage marks the letter found. Later touches only repeat the touch effect and the second sound.
// Other objects do nothing to it.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace bv {
class AudioClip;
class AudioSource;
} // namespace bv

namespace brimvale {

class GameManager;

class TreasureChestEvent : public bv::Component {
public:
    std::string effect01;               // template made at the chest on every touch
    bv::GameObject* effect02 = nullptr; // shown when the chest opens
    int SetAlphabet = 0;                // GameManager::alphabet, A = 0
    int checkNum = 0;
    std::vector<std::shared_ptr<bv::AudioClip>> Efsound; // 0 opening, 1 touching an open chest
    bv::AudioSource* EfSource = nullptr;                 // null: the chest's own source

    void start() override;
    void onTriggerEnter(bv::Collider& other) override;
    void TriggerEvent();

    bool isOpen() const { return open; }

private:
    void playSound(size_t index);

    GameManager* manager = nullptr;
    bool open = false;
};

} // namespace brimvale
