// What the tests of the account's files share: a signed-in row, the upload
// queue as texts, values to and from JSON, and a file enciphered the way the
// preferences are stored.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/sync/SyncStamp.h"
#include "runtime/core/values/String.h"
#include "shared/TextCipher.h"
#include "tests/app/core/scripts/ScriptCalls.h"

namespace accountfiles {

using json = nlohmann::json;
using tovarin::rt::Array;
using tovarin::rt::Text;

inline ZVRValue N(double v) { return ZVRValue{v}; }
inline ZVRValue B(bool v) { return ZVRValue::Bool(v); }

// A value as JSON: numbers, texts, arrays; booleans as true and false;
// undefined as null.
inline json ToJson(const ZVRValue& v) {
    switch (KIND_OF(&v)) {
        case KIND_NUMBER:
            return v.val;
        case KIND_INT32:
            return v.v32;
        case KIND_INT64:
            return v.v64;
        case KIND_BOOL:
            return v.val != 0;
        case KIND_STRING:
            return tovarin::rt::TextOf(v);
        case KIND_ARRAY: {
            json items = json::array();
            for (int i = 0; i < tovarin::rt::Length(v); ++i) items.push_back(ToJson(tovarin::rt::Element(v, i)));
            return items;
        }
        default:
            return nullptr;
    }
}

// JSON as a value: arrays become arrays, booleans booleans.
inline ZVRValue FromJson(const json& j) {
    if (j.is_boolean()) return B(j.get<bool>());
    if (j.is_number()) return N(j.get<double>());
    if (j.is_string()) return Text(j.get<std::string>());
    if (j.is_array()) {
        ZVRValue a = Array({});
        for (size_t i = 0; i < j.size(); ++i) tovarin::rt::SetElement(a, int(i), FromJson(j[i]));
        return a;
    }
    return ZVRValue{};
}

inline json Global(const char* name) { return ToJson(tovarin::rt::Global(name)); }
inline void SetGlobal(const char* name, const json& value) { tovarin::rt::SetGlobal(name, FromJson(value)); }

// Row 0 of `accounts`: [picture, display name, student, name, password, created].
inline void SignIn(const std::string& name, const std::string& password, bool student = true) {
    tovarin::rt::SetGlobal("accounts",
                           Array({Array({B(true), Text("Ann"), B(student), Text(name), Text(password), B(true)})}));
}

inline ZVRValue Controller() { return apptest::Builtin("instance_find", {N(54), N(0)}); }

inline std::vector<std::string> Queue() {
    std::vector<std::string> out;
    const ZVRValue queue = tovarin::rt::InstanceVariable(Controller(), "upload_array");
    for (int i = 0; i < tovarin::rt::Length(queue); ++i)
        out.push_back(tovarin::rt::TextOf(tovarin::rt::Element(queue, i)));
    return out;
}

inline void ClearQueue() { tovarin::rt::SetInstanceVariable(Controller(), "upload_array", Array({})); }

// The preferences file's line for a JSON text, and the JSON text of a line.
inline std::string StoredPreferences(const std::string& jsonText) {
    return tovarin::sync::SafeForServer(tovarin::shared::encipher(jsonText));
}
inline std::string PreferencesText(const std::string& line) {
    return tovarin::shared::decipher(tovarin::sync::SafeForServerReverse(line));
}

}  // namespace accountfiles
