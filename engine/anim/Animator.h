#pragma once
// Plays a controller's procedural motions on the parts of its object's model, chosen by float
// parameters (setFloat). Parts are found by name among the object's descendants when the
// animator starts (and again later while none is found, for models that arrive after it). Each
// part keeps the pose it had then as its rest pose; motions add to it.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace bv {

class AnimatorController;

class Animator : public Component {
public:
    std::shared_ptr<AnimatorController> controller; // null: the content's default one
    float speed = 1;                                // playback rate

    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const; // 0 for a parameter never set

    // current blended weight of a motion of the controller (0 when it has none by that name)
    float motionWeight(std::string_view motion) const;
    size_t boundPartCount() const { return parts_.size(); }
    // Finds the parts again and takes their current poses as rest poses.
    void rebind();

    void start() override;
    void update() override;
    void onDisable() override;

private:
    struct Part {
        Transform* node;
        Vec3 restPosition, restScale;
        Quat restRotation;
        Vec3 rotation, translation, scale; // this frame's sums
    };
    struct Binding {
        int motion, channel, part, runIndex;
    };
    const AnimatorController& active() const;
    void restorePose();

    std::vector<std::pair<std::string, float>> parameters_;
    std::vector<Part> parts_;
    std::vector<Binding> bindings_;
    std::vector<float> weights_, target_;
    float phase_ = 0;
    float rebindTimer_ = 0;
    const AnimatorController* boundTo_ = nullptr;
};

} // namespace bv
