#pragma once
// Whether a stored object pointer still names an object of an open scene. References kept across
// frames (a binding's target, a tween's completion target) check this before touching the object,
// since the object may have been destroyed with its scene in the meantime.

namespace bv {

class GameObject;

// True when `obj` is an object of an open scene (the persistent one included) that is not being
// destroyed. Only compares addresses; never reads through a stale pointer.
bool isLiveObject(const GameObject* obj);

} // namespace bv
