/*
 * Calls operations by name on scene objects and reads such calls from JSON. Reading fills in the
 * call but leaves its target to a deferred step. When the call is made, the object is chosen and
 * checked for being live, the argument is chosen, and the TypeRegistry finds and runs the
 * operation.
 */
#include "engine/tween/OperationCall.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/LiveObject.h"

namespace bv {

bool OperationCall::call(GameObject* self, const Value& value) const {
    if (operation.empty())
        return false;
    GameObject* obj = target ? target : self;
    // Must come before obj is dereferenced below; it also turns away null, when neither target nor
    // self is set.
    if (!isLiveObject(obj)) {
        Log::info("Cannot call " + operation + ": its target object is gone");
        return false;
    }
    const Value& arg = hasArgument() ? argument : value;
    TypeRegistry& registry = TypeRegistry::instance();
    if (component.empty())
        return registry.invoke(*obj, operation, arg);
    return registry.invokeOn(*obj, component, operation, arg);
}

void callAll(const std::vector<OperationCall>& calls, GameObject* self, const Value& value) {
    // Liveness is checked again for each entry, so once a handler has destroyed self, later calls
    // on it are skipped.
    const std::vector<OperationCall> snapshot = calls;
    for (const OperationCall& c : snapshot)
        c.call(self, value);
}

bool valueFromJson(const nlohmann::json& j, Value& out) {
    // Integers also pass is_number, so they are tested first: 3 becomes an int, 3.0 a float. On
    // false, out is unchanged.
    if (j.is_boolean())
        out = j.get<bool>();
    else if (j.is_number_integer())
        out = j.get<int>();
    else if (j.is_number())
        out = j.get<float>();
    else if (j.is_string())
        out = j.get<std::string>();
    else if (j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() &&
             j[2].is_number())
        out = Vec3{j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    else
        return false;
    return true;
}

bool FieldCodec<OperationCall>::read(const nlohmann::json& j, OperationCall& out,
                                     FieldContext& ctx) {
    if (!j.is_object() || !j.contains("operation") || !j["operation"].is_string()) {
        ctx.error(ctx.pointer, "expected {\"target\": path, \"operation\": name, ...}");
        return false;
    }
    // Starts from defaults so that a key left out keeps no old value. After a later error, out may
    // be partly filled.
    out = OperationCall{};
    out.operation = j["operation"].get<std::string>();
    for (auto& [key, v] : j.items()) {
        if (key == "operation")
            continue;
        if (key == "component" && v.is_string()) {
            out.component = v.get<std::string>();
        } else if (key == "argument") {
            // A null argument counts as none: the caller's value is passed.
            if (!v.is_null() && !valueFromJson(v, out.argument)) {
                ctx.error(ctx.pointer + "/argument",
                          "expected a boolean, a number, a text or [x, y, z]");
                return false;
            }
        } else if (key == "target") {
            std::string where = ctx.pointer + "/target";
            if (v.is_null())
                continue;
            if (!v.is_string()) {
                ctx.error(where, "expected an object path");
                return false;
            }
            std::string path = v.get<std::string>();
            GameObject** slot = &out.target;
            FieldContext* c = &ctx;
            // The lambda keeps the addresses of out.target and ctx, so both must stay in place
            // until the deferred step has run. The path and error position are copied because
            // these locals are gone by then.
            ctx.defer([=] {
                *slot = c->resolveObject(path);
                if (!*slot)
                    c->error(where, "no object at path \"" + path + "\"");
            });
        } else {
            ctx.error(ctx.pointer + "/" + key, "unknown key of an operation call");
            return false;
        }
    }
    return true;
}

} // namespace bv
