/*
 * Connects clips and controllers to the resource system and to scene fields. A field holding a
 * string goes through Resources::load, an object is parsed on the spot, and both kinds of
 * description end in the type's own fromJson. registerAnimTypes installs the loaders and declares
 * the component fields, which rely on the codecs defined above it.
 */
#include "engine/anim/AnimTypes.h"

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace bv {

namespace {
// Gives null after a log line when the file is missing, unreadable or not JSON. The content itself
// is judged by R::fromJson, which gets the quoted file name for its messages.
template <class R> std::shared_ptr<R> loadJsonResource(const std::string& path, const char* what) {
    std::string file = Resources::findFile(path, {".json"});
    if (file.empty()) {
        Log::info(std::string(what) + " \"" + path + "\" not found");
        return nullptr;
    }
    std::string text, error;
    if (!readTextFileLimited(file, MaxContentFileBytes, text, error)) {
        Log::info(std::string(what) + " \"" + file + "\" cannot be read: " + error);
        return nullptr;
    }
    // With exceptions turned off, a syntax error yields a discarded value, which is tested next.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        Log::info(std::string(what) + " \"" + file + "\" is not valid JSON");
        return nullptr;
    }
    return R::fromJson(j, "\"" + file + "\"");
}

// a resource path, or the description itself
template <class R>
bool readInlineOrPath(const nlohmann::json& j, std::shared_ptr<R>& out, FieldContext& ctx,
                      const char* what) {
    // An explicit null clears the field and counts as a successful read.
    if (j.is_null()) {
        out = nullptr;
        return true;
    }
    if (j.is_string()) {
        out = Resources::load<R>(j.get<std::string>());
        return true;
    }
    if (j.is_object()) {
        // An inline description has no file name, so its position in the scene stands in as the
        // source for messages.
        out = R::fromJson(j, "at " + ctx.pointer);
        if (!out)
            ctx.error(ctx.pointer, std::string("malformed ") + what);
        return out != nullptr;
    }
    ctx.error(ctx.pointer, std::string("expected a resource path or an inline ") + what);
    return false;
}
} // namespace

// Both specializations must be declared before registerAnimTypes uses these field types, because
// C++ does not allow specializing a template after it has been implicitly instantiated.
template <> struct FieldCodec<std::shared_ptr<AnimationClip>> {
    static bool read(const nlohmann::json& j, std::shared_ptr<AnimationClip>& out,
                     FieldContext& ctx) {
        return readInlineOrPath(j, out, ctx, "animation clip");
    }
};

template <> struct FieldCodec<std::shared_ptr<AnimatorController>> {
    static bool read(const nlohmann::json& j, std::shared_ptr<AnimatorController>& out,
                     FieldContext& ctx) {
        return readInlineOrPath(j, out, ctx, "animator controller");
    }
};

void registerAnimTypes() {
    Resources::setLoader<AnimationClip>(
        [](const std::string& p) { return loadJsonResource<AnimationClip>(p, "Animation clip"); });
    Resources::setLoader<AnimatorController>([](const std::string& p) {
        return loadJsonResource<AnimatorController>(p, "Animator controller");
    });
    auto& r = TypeRegistry::instance();
    r.add<Animator>("Animator")
        .field("controller", &Animator::controller)
        .field("speed", &Animator::speed);
    r.add<Animation>("Animation")
        .field("clips", &Animation::clips)
        .field("clip", &Animation::clip)
        .field("playAutomatically", &Animation::playAutomatically)
        .opRaw("Play",
               [](Animation& a, const Value& v) {
                   // A string argument names the clip to play; a value of another kind plays the
                   // default clip.
                   if (auto* s = std::get_if<std::string>(&v))
                       a.play(*s);
                   else
                       a.play();
               })
        .op("Stop", &Animation::stop);
}

} // namespace bv
