#pragma once
// What a component on an image target's object implements to hear about its page: found when
// the tracker starts following it, lost when it stops, and one tracking update per frame while
// it is followed (after the AR camera has been placed for that frame).

namespace bv {

class ImageTargetBehaviour;

class ImageTargetHandler {
public:
    virtual ~ImageTargetHandler() = default;
    virtual void onTargetFound(ImageTargetBehaviour&) {}
    virtual void onTargetLost(ImageTargetBehaviour&) {}
    virtual void onTrackingUpdate(ImageTargetBehaviour&) {}
};

} // namespace bv
