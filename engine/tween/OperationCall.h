#pragma once
// An operation called by name on a scene object: a control's event binding or a tween's
// completion. In scene files:
//
//   {"target": "Canvas/Menu", "component": "ButtonManagerInMain", "operation": "SetTextNum",
//    "argument": 3}
//
// "target" (an object path) may be left out: the object carrying the control or tween is meant.
// "component" may be left out: the first component offering the operation takes the call.
// "argument" (a boolean, integer, number, text or [x, y, z]) is a constant; without one the
// caller's value is passed (a dropdown's index, a toggle's state, a slider's value, or nothing).
//
// A target that is gone or lacks the operation gives one log line; the call is then skipped.

#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/core/Value.h"

namespace bv {

class GameObject;

struct OperationCall {
    GameObject* target = nullptr; // null: the object that owns the call
    std::string operation;
    Value argument{};      // monostate: pass the caller's value
    std::string component; // empty: any component offering the operation

    bool empty() const { return operation.empty(); }
    bool hasArgument() const { return !std::holds_alternative<std::monostate>(argument); }
    bool operator==(const OperationCall&) const = default;

    // Calls the operation; `self` stands for a missing target. False when nothing was called.
    bool call(GameObject* self, const Value& value = {}) const;
};

// Calls each in order (a call may change the list's owner, so the list is copied first).
void callAll(const std::vector<OperationCall>& calls, GameObject* self, const Value& value = {});

// Reads a constant argument; false for JSON that is none of the supported kinds.
bool valueFromJson(const nlohmann::json& j, Value& out);

template <> struct FieldCodec<OperationCall> {
    static bool read(const nlohmann::json& j, OperationCall& out, FieldContext& ctx);
};

} // namespace bv
