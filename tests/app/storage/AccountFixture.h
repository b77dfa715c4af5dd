// What the tests of an account's files share: a signed-in account row, the
// account data holder, records of the application's objects, a teacher's
// students listed in the sidebar, and the values scripts leave behind as
// JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "runtime/core/values/String.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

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

// A student record as a teacher's sidebar lists it; a field left out is the
// record's own.
struct SidebarStudent {
    std::string name, username;
    std::optional<double> colour = std::nullopt;
    bool show = true;
    std::optional<std::string> password = std::nullopt;
};

// Makes a record of each student and lists them in the sidebar in order,
// each row [name, 0, record].
inline void ListInSidebar(const std::vector<SidebarStudent>& students) {
    ZVRValue list = tovarin::rt::Array({});
    for (const SidebarStudent& st : students) {
        const ZVRValue s = Create(kObjectStudent, "la_9");
        Set(s, "name", Text(st.name));
        Set(s, "username", Text(st.username));
        if (st.password) Set(s, "password", Text(*st.password));
        if (st.colour) Set(s, "color", N(*st.colour));
        Set(s, "show", B(st.show));
        tovarin::rt::SetElement(list, tovarin::rt::Length(list), tovarin::rt::Array({Text(st.name), N(0), s}));
    }
    Set(First(kObjectSidebar), "list", list);
}

// Signed in as a teacher, the dashboard room after its first frames.
inline void EnterDashboardAsTeacher(const HarnessFrames& frames) {
    SignIn(false);
    apptest::Builtin("room_goto", {N(kRoomDashboard)});
    frames(3);
}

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
