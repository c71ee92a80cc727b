#include "engine/core/TypeRegistry.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace bv {

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n)
            return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view n) const {
    for (auto& o : operations)
        if (o.name == n)
            return &o;
    return nullptr;
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry r;
    return r;
}

TypeInfo& TypeRegistry::slot(const std::string& name, std::type_index type) {
    auto it = byName_.find(name);
    if (it == byName_.end()) {
        auto info = std::make_unique<TypeInfo>();
        info->name = name;
        info->type = type;
        it = byName_.emplace(name, std::move(info)).first;
    } else {
        // registering again replaces the description (tests re-register freely)
        it->second->fields.clear();
        it->second->operations.clear();
        it->second->type = type;
    }
    byType_[type] = it->second.get();
    return *it->second;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

namespace {

// An operation that throws is logged by the guard and counts as not converted.
bool callOperation(GameObject& obj, Component& c, const OperationInfo& op, const Value& arg) {
    bool converted = false;
    Engine::guarded("operation", [&] { converted = op.call(c, arg); });
    if (!converted)
        Log::info("Operation " + op.name + " of " + obj.name() + " cannot take the argument " +
                  valueToString(arg));
    return converted;
}

} // namespace

bool TypeRegistry::invoke(GameObject& obj, std::string_view operation, const Value& arg) const {
    for (auto& c : obj.components()) {
        const TypeInfo* t = of(*c);
        if (!t)
            continue;
        if (const OperationInfo* op = t->operation(operation))
            return callOperation(obj, *c, *op, arg);
    }
    Log::info("No operation " + std::string(operation) + " on " + obj.name());
    return false;
}

bool TypeRegistry::invokeOn(GameObject& obj, std::string_view type, std::string_view operation,
                            const Value& arg) const {
    for (auto& c : obj.components()) {
        const TypeInfo* t = of(*c);
        if (!t || t->name != type)
            continue;
        if (const OperationInfo* op = t->operation(operation))
            return callOperation(obj, *c, *op, arg);
        break;
    }
    Log::info("No operation " + std::string(type) + "." + std::string(operation) + " on " +
              obj.name());
    return false;
}

} // namespace bv
