// What the tests of an account's files share: a signed-in account row, the
// account data holder, records of the application's objects, and the
// values scripts leave behind as JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "runtime/core/values/String.h"
#include "tests/app/core/scripts/ScriptCalls.h"

namespace accountfixture {

using json = nlohmann::json;
using tovarin::rt::Text;

inline ZVRValue N(double v) { return ZVRValue{v}; }
inline ZVRValue B(bool v) { return ZVRValue::Bool(v); }

constexpr const char* kAccount = "ann@x.org";

// Row 0 of `accounts`: ann@x.org with the password "pw".
inline void SignIn(bool student) {
    using namespace tovarin::rt;
    SetGlobal("accounts", Array({Array({B(false), Text("Ann"), B(student), Text(kAccount), Text("pw"), B(false)})}));
}

inline ZVRValue Create(int object, const char* layer = "la_10") {
    return apptest::Builtin("instance_create_layer", {N(0), N(0), Text(layer), N(object)});
}

inline void Set(const ZVRValue& instance, const char* name, const ZVRValue& value) {
    tovarin::rt::SetInstanceVariable(instance, name, value);
}

inline ZVRValue Get(const ZVRValue& instance, const char* name) {
    return tovarin::rt::InstanceVariable(instance, name);
}

inline ZVRValue First(int object) { return apptest::Builtin("instance_find", {N(object), N(0)}); }

// A value as JSON: arrays as arrays, instance references and numbers as
// numbers, undefined as null.
inline json ToJson(const ZVRValue& v) {
    switch (KIND_OF(&v)) {
        case KIND_STRING:
            return tovarin::rt::TextOf(v);
        case KIND_BOOL:
            return v.val != 0;
        case KIND_ARRAY: {
            json items = json::array();
            for (int i = 0; i < tovarin::rt::Length(v); ++i) items.push_back(ToJson(tovarin::rt::Element(v, i)));
            return items;
        }
        case KIND_UNDEFINED:
            return nullptr;
        default:
            return tovarin::rt::Number(v, 0);
    }
}

// The upload queue of the controller.
inline std::vector<std::string> Queued() {
    std::vector<std::string> queued;
    const ZVRValue queue = Get(First(54), "upload_array");
    for (int i = 0; i < tovarin::rt::Length(queue); ++i)
        queued.push_back(tovarin::rt::TextOf(tovarin::rt::Element(queue, i)));
    return queued;
}

inline void ClearQueue() { Set(First(54), "upload_array", tovarin::rt::Array({})); }

}  // namespace accountfixture
