#pragma once
// Forward declarations of the core's types, for headers that only pass them around.

namespace bv {
class Component;
class Engine;
class GameObject;
class Scene;
class SceneManager;
class Transform;
class Collider;
class AsyncOperation;
struct PointerEvent;
} // namespace bv
