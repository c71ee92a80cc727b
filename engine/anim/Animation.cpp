/*
 * Keeps one current clip and its play time; update advances the time and poses the object until a
 * "once" clip runs out.
 */
#include "engine/anim/Animation.h"

#include "engine/anim/AnimationClip.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace bv {

AnimationClip* Animation::getClip(std::string_view name) const {
    for (const auto& c : clips)
        if (c && c->name == name)
            return c.get();
    return nullptr;
}

void Animation::addClip(std::shared_ptr<AnimationClip> c) {
    if (c)
        clips.push_back(std::move(c));
}

bool Animation::play(std::string_view name) {
    AnimationClip* c = getClip(name);
    if (!c) {
        Log::info("Animation on \"" + gameObject().name() + "\" has no clip \"" +
                  std::string(name) + "\"");
        return false;
    }
    // This pointer does not own the clip, so the entry in clips must outlive the playing.
    playing_ = c;
    time_ = 0;
    c->sample(transform(), 0);
    return true;
}

void Animation::stop() {
    playing_ = nullptr;
}

bool Animation::isPlaying(std::string_view name) const {
    return playing_ && playing_->name == name;
}

void Animation::start() {
    // A clip already started by a play() call before start is not replaced by the default one.
    if (playAutomatically && !clip.empty() && !playing_)
        play(clip);
}

void Animation::update() {
    if (!playing_)
        return;
    time_ += Time::deltaTime();
    const AnimationClip& c = *playing_;
    // Sampling comes before the end test, so a frame that overshoots (1.02 s of a 1 s clip) still
    // sets the final pose.
    playing_->sample(transform(), c.wrapTime(time_));
    if (c.wrap == AnimationClip::Wrap::Once && time_ >= c.length)
        playing_ = nullptr;
}

} // namespace bv
