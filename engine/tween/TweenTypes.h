#pragma once
// Start-up registration of the tween module with the scene-file registry: the component "Tween"
// with the fields kind ("moveTo", "moveBy", "scaleTo", "rotateBy"), to [x, y, z], time, delay,
// ease (an easing name), loopType ("none", "loop", "pingPong"), local, lookTarget (an object
// path) and onComplete (an operation call), and the operation "Stop". A scene-file tween starts
// when its object becomes active.

#include <nlohmann/json_fwd.hpp>

#include "engine/core/TypeRegistry.h"
#include "engine/tween/Tween.h"

namespace bv {

void registerTweenTypes();

template <> struct FieldCodec<Ease> {
    static bool read(const nlohmann::json& j, Ease& out, FieldContext& ctx);
};
template <> struct FieldCodec<LoopType> {
    static bool read(const nlohmann::json& j, LoopType& out, FieldContext& ctx);
};
template <> struct FieldCodec<TweenKind> {
    static bool read(const nlohmann::json& j, TweenKind& out, FieldContext& ctx);
};

} // namespace bv
