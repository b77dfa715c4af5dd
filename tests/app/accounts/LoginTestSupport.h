// Driving the login screen inside a harness run: its widgets by variable,
// typed texts and presses as its Step reads them, statement windows, and
// the requests it made.
#pragma once

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "tests/app/harness/Harness.h"

namespace logintest {

using tovarin::rt::Num;
using tovarin::rt::Text;
using tovarin::rt::TextOf;
using Texts = std::vector<std::string>;

// Looked up afresh on each call rather than kept, so a helper used after a room restart acts on
// the instance that exists then.
inline CInstance* Login() { return tovarin::rt::FirstInstance(kObjectLogin); }
inline ZVRValue Widget(const char* name) { return tovarin::rt::FieldOf(Login(), name); }
inline ZVRValue WidgetField(const char* widget, const char* name) {
    return tovarin::rt::InstanceVariable(Widget(widget), name);
}
inline void SetWidget(const char* widget, const char* name, const ZVRValue& value) {
    tovarin::rt::SetInstanceVariable(Widget(widget), name, value);
}
// Replaces the field's whole text instead of appending to it, and sends no key events.
inline void Type(const char* field, const std::string& text) { SetWidget(field, "text_actual", Text(text)); }
// Only raises the flag; frames must run before a test can see what the press led to.
inline void Press(const char* button) { SetWidget(button, "pressed", ZVRValue::Bool(true)); }
inline double LoginNumber(const char* name) { return tovarin::rt::NumberField(Login(), name, -99); }
// Tells whether the widget's instance still exists, not whether it is visible or enabled.
inline bool Active(const char* widget) {
    return tovarin::rt::Truthy(tovarin::rt::Call(g_Func_instance_exists, {Widget(widget)}));
}

struct Statement {
    std::string title, text;
};
// The strings are copied out, so the result can still be read after CloseStatements.
inline std::vector<Statement> Statements() {
    std::vector<Statement> out;
    tovarin::rt::ForEachInstance(kObjectWindowStatement, [&](const ZVRValue& w) {
        out.push_back(
            {TextOf(tovarin::rt::InstanceVariable(w, "title")), TextOf(tovarin::rt::InstanceVariable(w, "text"))});
    });
    return out;
}
// Given an object index, instance_destroy removes every instance of that object, so stacked
// windows all go at once.
inline void CloseStatements() { tovarin::rt::Call(g_Func_instance_destroy, {Num(kObjectWindowStatement)}); }

// Matches by substring: the default's closing "?" skips a post without a query string, and an
// empty urlPart takes every post.
inline Texts Posts(const std::string& urlPart = "/php/login.php?") {
    Texts out;
    for (const HarnessRequest& r : Harness_Requests())
        if (r.kind == "post" && r.url.find(urlPart) != std::string::npos) out.push_back(r.body);
    return out;
}
inline std::vector<HarnessRequest> Gets() {
    std::vector<HarnessRequest> out;
    for (const HarnessRequest& r : Harness_Requests())
        if (r.kind == "get_file") out.push_back(r);
    return out;
}

// A fixture whose login room was entered again with these saved accounts
// (a JSON list of rows) and "M" measured `mHeight` high.
inline std::string WithAccounts(const std::string& accounts, int mHeight = 16, const std::string& extra = "") {
    // The text of extra lands inside the actions array after {"steps": 2}, so it must be empty or
    // start with a comma, as in `, {"steps": 1}`.
    return R"({"login": true, "m_height": )" + std::to_string(mHeight) + R"(, "globals": {"accounts": )" + accounts +
           R"(}, "actions": [{"call": {"builtin": "room_restart", "args": []}}, {"steps": 2})" + extra + "]}";
}

// Values are pasted in unescaped, so they must hold no quotes or backslashes. Row("Ann", true,
// "e", "p") gives [false,"Ann",true,"e","p",true]; WithAccounts needs such rows wrapped in an
// outer [ ].
inline std::string Row(const char* name, bool student, const char* email, const char* password) {
    return std::string("[false,\"") + name + "\"," + (student ? "true" : "false") + ",\"" + email + "\",\"" + password +
           "\",true]";
}

}  // namespace logintest
