#pragma once
// Plays keyframed clips by name on its object and descendants (a chest's "Ani01" opening its
// lid). A clip plays from its start each time play() is called; a "once" clip stops at its end
// and leaves the last pose in place.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace bv {

class AnimationClip;

class Animation : public Component {
public:
    std::vector<std::shared_ptr<AnimationClip>> clips;
    std::string clip;               // the default clip's name
    bool playAutomatically = false; // play the default clip on start

    // False (with a log line) when no clip has that name.
    bool play(std::string_view name);
    bool play() { return play(clip); }
    void stop();
    bool isPlaying() const { return playing_ != nullptr; }
    bool isPlaying(std::string_view name) const;
    AnimationClip* getClip(std::string_view name) const;
    void addClip(std::shared_ptr<AnimationClip> c);

    void start() override;
    void update() override;

private:
    const AnimationClip* playing_ = nullptr;
    float time_ = 0;
};

} // namespace bv
