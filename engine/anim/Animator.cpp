/*
 * Blends the controller's motions into offsets from a rest pose. rebind matches channel name
 * patterns to descendant nodes and records each node's rest pose. Each update moves the motion
 * weights toward those the parameter asks for, advances one shared phase, sums the weighted
 * channel values per node and writes rest pose plus offsets. Because nodes are always set from the
 * rest pose, errors do not build up from frame to frame.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Time.h"

namespace bv {

namespace {
// number after the prefix ("Tail3" -> 3, "Tail" -> 0), or -1 when the name is not in the run
int runNumber(const std::string& name, std::string_view prefix) {
    // With prefix "Tail", a name such as "Tail3b" or "Tailor" gives -1, since everything after the
    // prefix must be digits.
    if (name.size() < prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    if (name.size() == prefix.size())
        return 0;
    int n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}
} // namespace

const AnimatorController& Animator::active() const {
    // Built on first use and shared by all animators that have no controller of their own.
    static const std::shared_ptr<AnimatorController> fallback = AnimatorController::fallback();
    return controller ? *controller : *fallback;
}

void Animator::setFloat(std::string_view name, float value) {
    for (auto& [n, v] : parameters_)
        if (n == name) {
            v = value;
            return;
        }
    parameters_.emplace_back(std::string(name), value);
}

float Animator::getFloat(std::string_view name) const {
    for (const auto& [n, v] : parameters_)
        if (n == name)
            return v;
    return 0;
}

float Animator::motionWeight(std::string_view motion) const {
    int i = active().motionIndex(std::string(motion));
    // An unknown motion, or a call made before the weights exist, gives 0.
    return i >= 0 && i < static_cast<int>(weights_.size()) ? weights_[i] : 0.0f;
}

void Animator::restorePose() {
    for (Part& p : parts_) {
        p.node->setLocalPosition(p.restPosition);
        p.node->setLocalRotation(p.restRotation);
        p.node->setLocalScale(p.restScale);
    }
}

void Animator::rebind() {
    // The old offsets must be undone first; otherwise the current animated pose would be recorded
    // as the rest pose below.
    restorePose();
    parts_.clear();
    bindings_.clear();
    const AnimatorController& c = active();
    boundTo_ = &c;
    // every descendant, nearest first, so a name found twice binds its shallowest node
    std::vector<Transform*> nodes;
    for (Transform* t : transform().children())
        nodes.push_back(t);
    // The list grows while it is walked, which gives breadth-first order; indices are used because
    // push_back may invalidate iterators.
    for (size_t i = 0; i < nodes.size(); ++i)
        for (Transform* t : nodes[i]->children())
            nodes.push_back(t);
    std::unordered_map<Transform*, int> partOf;
    // A node moved by several channels gets a single part, so their offsets add up instead of
    // overwriting one another.
    auto partIndex = [&](Transform* t) {
        auto [it, added] = partOf.emplace(t, static_cast<int>(parts_.size()));
        if (added)
            parts_.push_back(
                {t, t->localPosition(), t->localScale(), t->localRotation(), {}, {}, {}});
        return it->second;
    };
    for (size_t m = 0; m < c.motions().size(); ++m) {
        const auto& channels = c.motions()[m].channels;
        for (size_t ch = 0; ch < channels.size(); ++ch) {
            const std::string& pattern = channels[ch].node;
            if (!pattern.empty() && pattern.back() == '*') {
                std::string_view prefix(pattern.data(), pattern.size() - 1);
                std::vector<std::pair<int, Transform*>> run;
                for (Transform* t : nodes)
                    if (int n = runNumber(t->gameObject().name(), prefix); n >= 0)
                        run.push_back({n, t});
                std::stable_sort(run.begin(), run.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                // The run index is the position in the sorted run, not the number in the name:
                // Tail, Tail2 and Tail5 get 0, 1 and 2.
                for (size_t k = 0; k < run.size(); ++k)
                    bindings_.push_back({static_cast<int>(m), static_cast<int>(ch),
                                         partIndex(run[k].second), static_cast<int>(k)});
                continue;
            }
            auto it = std::find_if(nodes.begin(), nodes.end(),
                                   [&](Transform* t) { return t->gameObject().name() == pattern; });
            if (it != nodes.end())
                bindings_.push_back({static_cast<int>(m), static_cast<int>(ch), partIndex(*it), 0});
        }
    }
}

void Animator::start() {
    rebind();
    const AnimatorController& c = active();
    c.weightsFor(getFloat(c.parameter()), weights_); // the first pose needs no fade-in
}

void Animator::onDisable() {
    restorePose();
}

void Animator::update() {
    const AnimatorController& c = active();
    float dt = Time::deltaTime() * speed;
    // Rebinds when another controller is active, or about every half second while no node has
    // matched, in case the nodes are added later. The timer uses unscaled time, so speed does not
    // affect it.
    if (boundTo_ != &c || (parts_.empty() && (rebindTimer_ += Time::deltaTime()) > 0.5f)) {
        rebindTimer_ = 0;
        rebind();
    }
    c.weightsFor(getFloat(c.parameter()), target_);
    // A different number of motions leaves nothing to fade from, so the weights jump to their
    // targets.
    if (weights_.size() != target_.size())
        weights_ = target_;
    // The absolute value lets fades progress when a negative speed plays the motions backwards.
    // With a fade of 0.25 s and dt of 0.05 s, a weight moves by at most 0.2.
    float step = c.fade() > 0 ? std::fabs(dt) / c.fade() : 1.0f;
    float sum = 0;
    for (size_t i = 0; i < weights_.size(); ++i) {
        weights_[i] = moveTowards(weights_[i], target_[i], step);
        sum += weights_[i];
    }
    // Equal steps can change the total. Going from (0.5, 0.5, 0) to (0, 0, 1) by 0.2 gives (0.3,
    // 0.3, 0.2), which is scaled to (0.375, 0.375, 0.25).
    if (sum > 1e-6f)
        for (float& w : weights_)
            w /= sum;
    if (parts_.empty())
        return;

    // one phase for all motions, so that blended cycles stay in step
    float rate = 0;
    // Two motions at weight 0.5 with periods of 1 and 2 s advance the phase by 0.5 + 0.25 = 0.75
    // cycles per second.
    for (size_t i = 0; i < weights_.size(); ++i)
        rate += weights_[i] / c.motions()[i].period;
    // The wrap keeps the float small enough to stay precise, and a whole number of cycles
    // preserves the fraction.
    phase_ = std::fmod(phase_ + dt * rate, 1000.0f);
    // fmod keeps the sign, so reversed playback can give -0.2, which becomes 999.8.
    if (phase_ < 0)
        phase_ += 1000.0f;

    for (Part& p : parts_)
        p.rotation = p.translation = p.scale = {};
    for (const Binding& b : bindings_) {
        float w = weights_[b.motion];
        if (w < 1e-4f)
            continue;
        const MotionChannel& ch = c.motions()[b.motion].channels[b.channel];
        float v = ch.value(phase_, b.runIndex) * w;
        Part& p = parts_[b.part];
        switch (ch.property) {
        case MotionChannel::Property::Rotate:
            p.rotation += ch.axis * v;
            break;
        case MotionChannel::Property::Translate:
            p.translation += ch.axis * v;
            break;
        case MotionChannel::Property::Scale:
            p.scale += ch.axis * v;
            break;
        }
    }
    for (Part& p : parts_) {
        // The summed vector holds the axis as its direction and the degrees as its length: (0, 30,
        // 0) plus (0, 0, 40) is 50 degrees about (0, 0.6, 0.8). Near zero there is no usable axis,
        // so the rest rotation is kept.
        float deg = p.rotation.length();
        Quat r =
            deg > 1e-5f ? p.restRotation * Quat::angleAxis(deg, p.rotation / deg) : p.restRotation;
        p.node->setLocalRotation(r);
        p.node->setLocalPosition(p.restPosition + p.translation);
        // Scale offsets are relative to the rest scale: 0.1 makes the node 1.1 times its rest
        // size.
        p.node->setLocalScale(scale(p.restScale, Vec3::one() + p.scale));
    }
}

} // namespace bv
