/*
 * Connects tweens to scene files. The codecs turn JSON text into enum values and report an error
 * at the field's position when the text is not accepted. The registration binds field names to
 * Tween members, so renaming a key here changes what scene files must contain.
 */
#include "engine/tween/TweenTypes.h"

#include "engine/tween/Tweens.h"

namespace bv {

bool FieldCodec<Ease>::read(const nlohmann::json& j, Ease& out, FieldContext& ctx) {
    // easeFromName writes out only on a match, so a failed read leaves the old curve in place.
    if (j.is_string() && easeFromName(j.get<std::string>(), out))
        return true;
    ctx.error(ctx.pointer, "expected an easing name such as \"linear\" or \"easeOutExpo\"");
    return false;
}

bool FieldCodec<LoopType>::read(const nlohmann::json& j, LoopType& out, FieldContext& ctx) {
    if (j.is_string() && loopTypeFromName(j.get<std::string>(), out))
        return true;
    ctx.error(ctx.pointer, "expected \"none\", \"loop\" or \"pingPong\"");
    return false;
}

// Unlike easing and loop names, kinds are compared exactly, case included: "MoveTo" is rejected.
bool FieldCodec<TweenKind>::read(const nlohmann::json& j, TweenKind& out, FieldContext& ctx) {
    static const std::pair<const char*, TweenKind> names[] = {{"moveTo", TweenKind::MoveTo},
                                                              {"moveBy", TweenKind::MoveBy},
                                                              {"scaleTo", TweenKind::ScaleTo},
                                                              {"rotateBy", TweenKind::RotateBy}};
    if (j.is_string())
        for (auto& [name, kind] : names)
            if (j.get<std::string>() == name) {
                out = kind;
                return true;
            }
    ctx.error(ctx.pointer, "expected \"moveTo\", \"moveBy\", \"scaleTo\" or \"rotateBy\"");
    return false;
}

// The key "lookTarget" fills lookAtObject, an object reference; the member named lookTarget, a
// fixed point, has no key here.
void registerTweenTypes() {
    TypeRegistry::instance()
        .add<Tween>("Tween")
        .field("kind", &Tween::kind)
        .field("to", &Tween::to)
        .field("time", &Tween::time)
        .field("delay", &Tween::delay)
        .field("ease", &Tween::ease)
        .field("loopType", &Tween::loopType)
        .field("local", &Tween::local)
        .field("lookTarget", &Tween::lookAtObject)
        .field("onComplete", &Tween::onComplete)
        .op("Stop", &Tween::stop);
}

} // namespace bv
