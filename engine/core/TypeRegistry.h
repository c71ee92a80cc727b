#pragma once
// Component types known by name, with their fields and their operations callable by name.
// Scene files create components through it; UI bindings and tween completions call operations.
//
//   registry.add<Spinner>("Spinner")
//       .field("speed", &Spinner::speed)
//       .field("target", &Spinner::target)       // GameObject*: a path in the scene
//       .op("SetSpeed", &Spinner::SetSpeed);      // void(float)
//
// Field types: bool, int, float, double, std::string, Vec2/3/4, Quat (Euler degrees), Color,
// GameObject*, T* for component types (the path's object's T), std::shared_ptr<R> for resources
// (a resource path), and std::vector of any of these. Other modules add FieldCodec specialisations.

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Resources.h"
#include "engine/core/Value.h"

namespace bv {

// What a field reader may need: the place in the file for errors, and object look-up by path.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // Resolves a path in the scene being built ("Root/Child"); null when absent.
    virtual GameObject* resolveObject(const std::string& path) = 0;
    // Runs after every object of the scene exists (references are bound then).
    virtual void defer(std::function<void()> fixup) = 0;
    virtual void error(const std::string& pointer, const std::string& message) = 0;
    std::string pointer; // JSON pointer of the value being read
};

template <class T, class Enable = void> struct FieldCodec;

namespace detail {
template <class T> bool readNumberArray(const nlohmann::json& j, float* out, int n) {
    if (!j.is_array() || static_cast<int>(j.size()) != n)
        return false;
    for (int i = 0; i < n; ++i) {
        if (!j[i].is_number())
            return false;
        out[i] = j[i].get<float>();
    }
    return true;
}
} // namespace detail

#define BV_SIMPLE_CODEC(Type, check, desc)                                                         \
    template <> struct FieldCodec<Type> {                                                          \
        static bool read(const nlohmann::json& j, Type& out, FieldContext& ctx) {                  \
            if (!(check)) {                                                                        \
                ctx.error(ctx.pointer, "expected " desc);                                          \
                return false;                                                                      \
            }                                                                                      \
            out = j.get<Type>();                                                                   \
            return true;                                                                           \
        }                                                                                          \
    };
BV_SIMPLE_CODEC(bool, j.is_boolean(), "a boolean")
BV_SIMPLE_CODEC(int, j.is_number_integer(), "an integer")
BV_SIMPLE_CODEC(unsigned, j.is_number_unsigned(), "a non-negative integer")
BV_SIMPLE_CODEC(float, j.is_number(), "a number")
BV_SIMPLE_CODEC(double, j.is_number(), "a number")
BV_SIMPLE_CODEC(std::string, j.is_string(), "a string")
#undef BV_SIMPLE_CODEC

#define BV_VECTOR_CODEC(Type, n, desc)                                                             \
    template <> struct FieldCodec<Type> {                                                          \
        static bool read(const nlohmann::json& j, Type& out, FieldContext& ctx) {                  \
            float v[4] = {0, 0, 0, 1};                                                             \
            if (!detail::readNumberArray<float>(j, v, n)) {                                        \
                ctx.error(ctx.pointer, "expected " desc);                                          \
                return false;                                                                      \
            }                                                                                      \
            std::memcpy(&out, v, sizeof(float) * n);                                               \
            return true;                                                                           \
        }                                                                                          \
    };
BV_VECTOR_CODEC(Vec2, 2, "[x, y]")
BV_VECTOR_CODEC(Vec3, 3, "[x, y, z]")
BV_VECTOR_CODEC(Vec4, 4, "[x, y, z, w]")
#undef BV_VECTOR_CODEC

template <> struct FieldCodec<Color> {
    static bool read(const nlohmann::json& j, Color& out, FieldContext& ctx) {
        float v[4] = {0, 0, 0, 1};
        if (j.is_array() && j.size() == 3 && detail::readNumberArray<float>(j, v, 3)) {
            out = {v[0], v[1], v[2], 1};
            return true;
        }
        if (detail::readNumberArray<float>(j, v, 4)) {
            out = {v[0], v[1], v[2], v[3]};
            return true;
        }
        ctx.error(ctx.pointer, "expected [r, g, b] or [r, g, b, a]");
        return false;
    }
};

template <> struct FieldCodec<Quat> {
    static bool read(const nlohmann::json& j, Quat& out, FieldContext& ctx) {
        float v[3];
        if (!detail::readNumberArray<float>(j, v, 3)) {
            ctx.error(ctx.pointer, "expected Euler angles [x, y, z]");
            return false;
        }
        out = Quat::euler(v[0], v[1], v[2]);
        return true;
    }
};

namespace detail {
// Reads an object path now and binds it once every object of the scene exists: `bind` gets the
// resolved object (or null) and returns the error to report, empty when all is well.
template <class Bind>
bool readObjectPath(const nlohmann::json& j, FieldContext& ctx, Bind bind, bool& isNull) {
    isNull = j.is_null();
    if (isNull)
        return true;
    if (!j.is_string()) {
        ctx.error(ctx.pointer, "expected an object path");
        return false;
    }
    std::string path = j.get<std::string>(), where = ctx.pointer;
    FieldContext* c = &ctx;
    ctx.defer([=] {
        GameObject* obj = c->resolveObject(path);
        std::string problem = bind(obj, path);
        if (!obj)
            problem = "no object at path \"" + path + "\"";
        if (!problem.empty())
            c->error(where, problem);
    });
    return true;
}
} // namespace detail

template <> struct FieldCodec<GameObject*> {
    static bool read(const nlohmann::json& j, GameObject*& out, FieldContext& ctx) {
        GameObject** slot = &out;
        bool isNull = false;
        bool ok = detail::readObjectPath(
            j, ctx,
            [slot](GameObject* obj, const std::string&) {
                *slot = obj;
                return std::string();
            },
            isNull);
        if (isNull)
            out = nullptr;
        return ok;
    }
};

template <class T> struct FieldCodec<T*, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static bool read(const nlohmann::json& j, T*& out, FieldContext& ctx) {
        T** slot = &out;
        bool isNull = false;
        bool ok = detail::readObjectPath(
            j, ctx,
            [slot](GameObject* obj, const std::string& path) {
                *slot = obj ? obj->getComponent<T>() : nullptr;
                return obj && !*slot ? "object \"" + path + "\" has no such component"
                                     : std::string();
            },
            isNull);
        if (isNull)
            out = nullptr;
        return ok;
    }
};

// A checked reference, read as the GameObject* or component pointer it stands for.
template <class T> struct FieldCodec<Ref<T>> {
    static bool read(const nlohmann::json& j, Ref<T>& out, FieldContext& ctx) {
        Ref<T>* slot = &out;
        bool isNull = false;
        bool ok = detail::readObjectPath(
            j, ctx,
            [slot](GameObject* obj, const std::string& path) {
                if constexpr (std::is_same_v<T, GameObject>) {
                    *slot = obj;
                    return std::string();
                } else {
                    T* c = obj ? obj->getComponent<T>() : nullptr;
                    *slot = c;
                    return obj && !c ? "object \"" + path + "\" has no such component"
                                     : std::string();
                }
            },
            isNull);
        if (isNull)
            out = Ref<T>();
        return ok;
    }
};

template <class R> struct FieldCodec<std::shared_ptr<R>> {
    static bool read(const nlohmann::json& j, std::shared_ptr<R>& out, FieldContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!j.is_string()) {
            ctx.error(ctx.pointer, "expected a resource path");
            return false;
        }
        out = Resources::load<R>(j.get<std::string>());
        // a missing resource is logged by the loader and leaves the field empty
        return true;
    }
};

template <class T> struct FieldCodec<std::vector<T>> {
    static bool read(const nlohmann::json& j, std::vector<T>& out, FieldContext& ctx) {
        if (!j.is_array()) {
            ctx.error(ctx.pointer, "expected a list");
            return false;
        }
        out.clear();
        out.resize(j.size());
        std::string base = ctx.pointer;
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.pointer = base + "/" + std::to_string(i);
            ok = FieldCodec<T>::read(j[i], out[i], ctx) && ok;
        }
        ctx.pointer = base;
        return ok;
    }
};

template <class T, size_t N> struct FieldCodec<std::array<T, N>> {
    static bool read(const nlohmann::json& j, std::array<T, N>& out, FieldContext& ctx) {
        if (!j.is_array() || j.size() > N) {
            ctx.error(ctx.pointer, "expected a list of at most " + std::to_string(N));
            return false;
        }
        std::string base = ctx.pointer;
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.pointer = base + "/" + std::to_string(i);
            ok = FieldCodec<T>::read(j[i], out[i], ctx) && ok;
        }
        ctx.pointer = base;
        return ok;
    }
};

// converts an operation argument to the parameter type of the operation
template <class A> bool valueAs(const Value& v, A& out) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>) {
        if (auto* b = std::get_if<bool>(&v)) {
            out = *b;
            return true;
        }
        if (auto* i = std::get_if<int>(&v)) {
            out = *i != 0;
            return true;
        }
    } else if constexpr (std::is_same_v<D, int>) {
        if (auto* i = std::get_if<int>(&v)) {
            out = *i;
            return true;
        }
        if (auto* f = std::get_if<float>(&v)) {
            out = static_cast<int>(*f);
            return true;
        }
        if (auto* b = std::get_if<bool>(&v)) {
            out = *b ? 1 : 0;
            return true;
        }
    } else if constexpr (std::is_same_v<D, float>) {
        if (auto* f = std::get_if<float>(&v)) {
            out = *f;
            return true;
        }
        if (auto* i = std::get_if<int>(&v)) {
            out = static_cast<float>(*i);
            return true;
        }
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto* s = std::get_if<std::string>(&v)) {
            out = *s;
            return true;
        }
    } else if constexpr (std::is_same_v<D, Vec3>) {
        if (auto* p = std::get_if<Vec3>(&v)) {
            out = *p;
            return true;
        }
    } else if constexpr (std::is_same_v<D, GameObject*>) {
        if (auto* p = std::get_if<GameObject*>(&v)) {
            out = *p;
            return true;
        }
    }
    return false;
}

struct FieldInfo {
    std::string name;
    std::function<bool(Component&, const nlohmann::json&, FieldContext&)> read;
};

struct OperationInfo {
    std::string name;
    // false when the argument cannot be converted to the operation's parameter
    std::function<bool(Component&, const Value&)> call;
};

struct TypeInfo {
    std::string name;
    std::type_index type = std::type_index(typeid(void));
    unsigned hookFlags = 0;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    const FieldInfo* field(std::string_view n) const;
    const OperationInfo* operation(std::string_view n) const;
};

template <class T> class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M> TypeBuilder& field(std::string name, M T::*member) {
        info_.fields.push_back(
            {std::move(name), [member](Component& c, const nlohmann::json& j, FieldContext& ctx) {
                 return FieldCodec<M>::read(j, static_cast<T&>(c).*member, ctx);
             }});
        return *this;
    }

    TypeBuilder& op(std::string name, void (T::*fn)()) {
        info_.operations.push_back({std::move(name), [fn](Component& c, const Value&) {
                                        (static_cast<T&>(c).*fn)();
                                        return true;
                                    }});
        return *this;
    }
    template <class A> TypeBuilder& op(std::string name, void (T::*fn)(A)) {
        info_.operations.push_back({std::move(name), [fn](Component& c, const Value& v) {
                                        std::decay_t<A> arg{};
                                        if (!valueAs(v, arg))
                                            return false;
                                        (static_cast<T&>(c).*fn)(arg);
                                        return true;
                                    }});
        return *this;
    }
    // any callable taking (T&, const Value&)
    TypeBuilder& opRaw(std::string name, std::function<void(T&, const Value&)> fn) {
        info_.operations.push_back({std::move(name), [fn](Component& c, const Value& v) {
                                        fn(static_cast<T&>(c), v);
                                        return true;
                                    }});
        return *this;
    }

private:
    TypeInfo& info_;
};

class TypeRegistry {
public:
    static TypeRegistry& instance();

    template <class T> TypeBuilder<T> add(std::string name) {
        TypeInfo& info = slot(name, std::type_index(typeid(T)));
        info.hookFlags = hookFlagsOf<T>();
        if constexpr (std::is_default_constructible_v<T>)
            info.create = [] { return std::unique_ptr<Component>(new T()); };
        return TypeBuilder<T>(info);
    }

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    const TypeInfo* of(const Component& c) const { return find(std::type_index(typeid(c))); }

    // Calls `operation` on the first component of obj that offers it.
    bool invoke(GameObject& obj, std::string_view operation, const Value& arg = {}) const;
    // Calls it on the component of the named type on obj.
    bool invokeOn(GameObject& obj, std::string_view type, std::string_view operation,
                  const Value& arg = {}) const;

private:
    TypeInfo& slot(const std::string& name, std::type_index type);
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::map<std::type_index, TypeInfo*> byType_;
};

} // namespace bv
