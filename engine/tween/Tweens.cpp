/*
 * Starts, replaces, stops and counts the Tween components of an object. The typed functions and
 * the argument-table functions both end in start, which stops conflicting tweens before it adds
 * the new one. A table is first read onto default values, so an argument that is missing or of the
 * wrong kind leaves its default. The Tween then runs by itself through its own update.
 */
#include "engine/tween/Tweens.h"

#include <cctype>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace bv {
namespace {

// MoveBy counts as MoveTo here because both write the position and would overwrite each other
// every frame.
bool sameFamily(TweenKind a, TweenKind b) {
    auto family = [](TweenKind k) { return k == TweenKind::MoveBy ? TweenKind::MoveTo : k; };
    return family(a) == family(b);
}

// Accepts integers too, so a time of 2 works like 2.0. On false, out keeps its value, which is how
// defaults survive a bad argument.
bool asFloat(const Value& v, float& out) {
    if (auto* f = std::get_if<float>(&v))
        out = *f;
    else if (auto* i = std::get_if<int>(&v))
        out = static_cast<float>(*i);
    else
        return false;
    return true;
}

void wrongKind(const std::string& key, const Value& v) {
    Log::info("Tween argument \"" + key + "\" cannot be " + valueToString(v));
}

// The end value a tween of this kind has before its arguments, and the key that sets it whole.
Vec3 defaultEnd(Transform& t, TweenKind kind, const char*& mainKey) {
    mainKey = "position";
    switch (kind) {
    // Starting from the current position keeps the coordinates that are not given. This is the
    // world position; fromArgs corrects it for local moves.
    case TweenKind::MoveTo:
        return t.position();
    // Amounts are relative, so a coordinate left out adds nothing.
    case TweenKind::MoveBy:
    case TweenKind::RotateBy:
        mainKey = "amount";
        return {};
    case TweenKind::ScaleTo:
        mainKey = "scale";
        return t.localScale();
    }
    return {};
}

// Reads the end value's argument (the main key, or one of "x", "y", "z"). False when the key is
// none of them.
bool readEnd(const std::string& key, const Value& v, const char* mainKey, Vec3& to) {
    if (key == mainKey) {
        if (auto* p = std::get_if<Vec3>(&v))
            to = *p;
        else if (auto* target = std::get_if<GameObject*>(&v); target && *target)
            to = (*target)->transform().position();
        else
            wrongKind(key, v);
        // True even after a wrong kind: the key was recognized, so the caller must not log it as
        // unknown as well.
        return true;
    }
    // TweenArgs is sorted by key, so these come after "position", "amount" and "scale" and
    // override them: position (1, 2, 3) with y = 5 gives (1, 5, 3).
    if (key == "x" || key == "y" || key == "z") {
        float f = 0;
        if (asFloat(v, f))
            to[key[0] - 'x'] = f;
        else
            wrongKind(key, v);
        return true;
    }
    return false;
}

// Reads one of the arguments every kind takes. False when the key is not one of them.
bool readOption(const std::string& key, const Value& v, float& time, TweenOptions& o,
                bool& targetGiven) {
    if (key == "time") {
        if (!asFloat(v, time))
            wrongKind(key, v);
    } else if (key == "delay") {
        if (!asFloat(v, o.delay))
            wrongKind(key, v);
    } else if (key == "easetype") {
        auto* s = std::get_if<std::string>(&v);
        if (!s || !easeFromName(*s, o.ease))
            wrongKind(key, v);
    } else if (key == "looptype") {
        auto* name = std::get_if<std::string>(&v);
        auto* number = std::get_if<int>(&v);
        // The range check keeps the cast to a real enumerator. A number such as 3 falls through to
        // the name test, has no name and is logged.
        if (number && *number >= 0 && *number <= 2)
            o.loopType = static_cast<LoopType>(*number);
        else if (!name || !loopTypeFromName(*name, o.loopType))
            wrongKind(key, v);
    } else if (key == "looktarget") {
        if (auto* p = std::get_if<Vec3>(&v))
            o.lookTarget = *p;
        else if (auto* target = std::get_if<GameObject*>(&v))
            o.lookAt = *target;
        else
            wrongKind(key, v);
    } else if (key == "oncomplete") {
        if (auto* s = std::get_if<std::string>(&v))
            o.onComplete.operation = *s;
        else
            wrongKind(key, v);
    } else if (key == "oncompletetarget") {
        if (auto* target = std::get_if<GameObject*>(&v)) {
            // A null object also counts as given; the tween then calls the operation on its own
            // object.
            o.onComplete.target = *target;
            targetGiven = true;
        } else {
            wrongKind(key, v);
        }
    } else if (key == "oncompleteparams") {
        // Taken as it is, whatever its kind. An empty value means no constant argument.
        o.onComplete.argument = v;
    } else if (key == "islocal") {
        if (auto* b = std::get_if<bool>(&v))
            o.local = *b;
        else
            wrongKind(key, v);
    } else {
        return false;
    }
    return true;
}

// Reads an argument table onto a start value and options.
Tween* fromArgs(GameObject& obj, TweenKind kind, const TweenArgs& args) {
    Transform& t = obj.transform();
    const char* mainKey = nullptr;
    Vec3 to = defaultEnd(t, kind, mainKey);
    float time = Tween::DefaultTime;
    TweenOptions o;
    bool targetGiven = false;
    // Each key is tried as an end value first, then as a common option; only one that neither
    // accepts is reported as unknown.
    for (const auto& [key, v] : args)
        if (!readEnd(key, v, mainKey, to) && !readOption(key, v, time, o, targetGiven))
            Log::info("Tween argument \"" + key + "\" is not known; ignored");
    if (!targetGiven)
        o.onComplete.target = &obj;
    // a local move starts from the local position: the coordinates not given stay where they are
    if (kind == TweenKind::MoveTo && o.local && !args.contains("position")) {
        Vec3 p = t.localPosition();
        for (char c : {'x', 'y', 'z'})
            if (auto it = args.find(std::string(1, c)); it != args.end()) {
                float f = 0;
                // A wrong kind is passed over silently because readEnd has already logged it.
                if (asFloat(it->second, f))
                    p[c - 'x'] = f;
            }
        to = p;
    }
    return Tweens::start(obj, kind, to, time, o);
}

} // namespace

// Ignores case and separators, so "Ping-Pong" and "pingPong" both match. An unknown name leaves
// out unchanged.
bool loopTypeFromName(std::string_view name, LoopType& out) {
    std::string key;
    for (char c : name)
        if (c != ' ' && c != '_' && c != '-')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (key == "none")
        out = LoopType::None;
    else if (key == "loop")
        out = LoopType::Loop;
    else if (key == "pingpong")
        out = LoopType::PingPong;
    else
        return false;
    return true;
}

// The object's start value is not read here but in the tween's first update after the delay. The
// returned tween belongs to the object and removes itself when it ends, so a kept pointer does not
// outlast it.
Tween* Tweens::start(GameObject& obj, TweenKind kind, Vec3 to, float time,
                     const TweenOptions& options) {
    // Runs before the new tween is added, which would otherwise be found and stopped too. Old
    // tweens stop at once even if the new one has a delay, so the object rests until then.
    // Rotations are left alone because each applies only its own change.
    if (kind != TweenKind::RotateBy)
        for (Tween* running : obj.getComponents<Tween>())
            if (sameFamily(running->kind, kind))
                running->stop();
    Tween* t = obj.addComponent<Tween>();
    t->kind = kind;
    t->to = to;
    t->time = time;
    t->delay = options.delay;
    t->ease = options.ease;
    t->loopType = options.loopType;
    t->local = options.local;
    // A separate flag is needed because (0, 0, 0) is a valid point to look at.
    t->hasLookTarget = options.lookTarget.has_value();
    t->lookTarget = options.lookTarget.value_or(Vec3{});
    t->lookAtObject = options.lookAt;
    t->onComplete = options.onComplete;
    t->onCompleteCallback = options.onCompleteCallback;
    return t;
}

Tween* Tweens::moveTo(GameObject& obj, Vec3 position, float time, const TweenOptions& o) {
    return start(obj, TweenKind::MoveTo, position, time, o);
}

Tween* Tweens::moveBy(GameObject& obj, Vec3 offset, float time, const TweenOptions& o) {
    return start(obj, TweenKind::MoveBy, offset, time, o);
}

// For a plain looping scale; easing and delay keep the defaults of TweenOptions.
Tween* Tweens::scaleTo(GameObject& obj, Vec3 scale, float time, LoopType loopType) {
    TweenOptions o;
    o.loopType = loopType;
    return start(obj, TweenKind::ScaleTo, scale, time, o);
}

Tween* Tweens::scaleTo(GameObject& obj, Vec3 scale, float time, const TweenOptions& o) {
    return start(obj, TweenKind::ScaleTo, scale, time, o);
}

Tween* Tweens::rotateBy(GameObject& obj, Vec3 degrees, float time, const TweenOptions& o) {
    return start(obj, TweenKind::RotateBy, degrees, time, o);
}

Tween* Tweens::moveTo(GameObject& obj, const TweenArgs& a) {
    return fromArgs(obj, TweenKind::MoveTo, a);
}
Tween* Tweens::moveBy(GameObject& obj, const TweenArgs& a) {
    return fromArgs(obj, TweenKind::MoveBy, a);
}
Tween* Tweens::scaleTo(GameObject& obj, const TweenArgs& a) {
    return fromArgs(obj, TweenKind::ScaleTo, a);
}
Tween* Tweens::rotateBy(GameObject& obj, const TweenArgs& a) {
    return fromArgs(obj, TweenKind::RotateBy, a);
}

void Tweens::stop(GameObject& obj) {
    for (Tween* t : obj.getComponents<Tween>())
        t->stop();
}

// Compares the exact kind, not the family: stopping MoveTo leaves a MoveBy running.
void Tweens::stop(GameObject& obj, TweenKind kind) {
    for (Tween* t : obj.getComponents<Tween>())
        if (t->kind == kind)
            t->stop();
}

int Tweens::count(const GameObject& obj) {
    int n = 0;
    // Leaves out tweens that have ended but may still be listed on the object. Those waiting for
    // their delay are counted, although running() is false for them.
    for (Tween* t : obj.getComponents<Tween>())
        if (!t->done())
            ++n;
    return n;
}

} // namespace bv
