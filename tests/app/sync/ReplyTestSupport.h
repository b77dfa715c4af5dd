// Driving the controller's HTTP event from tests inside a harness run:
// results handed to the event as the runtime hands them (a map with "id",
// "status", "result", ...), the recorded requests of one kind, answers to
// them, and reads of the controller's and the login screen's fields.
#pragma once

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/sync/ServerReplies.h"
#include "tests/app/harness/Harness.h"

namespace replytest {

using tovarin::rt::Num;
using tovarin::rt::Text;
using tovarin::rt::TextOf;
using Texts = std::vector<std::string>;

inline CInstance* Controller() { return tovarin::rt::FirstInstance(kObjectPersistent); }
inline ZVRValue ControllerId() { return tovarin::rt::Me(Controller()); }
inline ZVRValue Field(const char* name) { return tovarin::rt::InstanceVariable(ControllerId(), name); }
inline double Number(const char* name) { return tovarin::rt::Number(Field(name), -99); }

// One result through the whole event; more keys as {name, value}.
struct Result {
    double id = 100000;
    double status = 0;
    std::string result;
    double httpStatus = 200;
    double contentLength = -2, sizeDownloaded = 0;  // -2: no such keys
};
inline void Deliver(const Result& r) {
    const ZVRValue map = tovarin::rt::Call(g_Func_ds_map_create, {});
    const auto put = [&](const char* key, const ZVRValue& v) {
        tovarin::rt::Call(g_Func_ds_map_set, {map, Text(key), v});
    };
    put("id", Num(r.id));
    put("status", Num(r.status));
    put("result", Text(r.result));
    put("http_status", Num(r.httpStatus));
    if (r.contentLength != -2) {
        put("contentLength", Num(r.contentLength));
        put("sizeDownloaded", Num(r.sizeDownloaded));
    }
    tovarin::sync::AnswerHttpResult(Controller(), map);
    tovarin::rt::Call(g_Func_ds_map_destroy, {map});
}
// A reply of the service to a request the event keeps no record of.
inline void Reply(const std::string& text, double id = 100000) { Deliver({id, 0, text}); }

inline std::vector<HarnessRequest> Requests(const std::string& kind, bool unansweredOnly = false) {
    std::vector<HarnessRequest> out;
    for (const HarnessRequest& r : Harness_Requests())
        if (r.kind == kind && (!unansweredOnly || !r.answered)) out.push_back(r);
    return out;
}
inline Texts PostBodies(const std::string& urlPart) {
    Texts out;
    for (const HarnessRequest& r : Requests("post"))
        if (r.url.find(urlPart) != std::string::npos) out.push_back(r.body);
    return out;
}
inline void Answer(const HarnessFrames& frames, const HarnessRequest& r, const std::string& body, int http = 200,
                   int status = 0) {
    Harness_Answer(r.id, HarnessReply{http, status, body});
    frames(1);
}

inline ZVRValue Create(int object, const char* layer = "la_9") {
    return tovarin::rt::Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(layer), Num(object)});
}
inline ZVRValue First(int object) { return tovarin::rt::Call(g_Func_instance_find, {Num(object), Num(0)}); }

// The login room's screen with its controls made and its e-mail, password
// and Google-held texts set, as the login screen leaves them.
struct LoginScreen {
    ZVRValue login, user, password, button, create, instead;
};
inline LoginScreen SetUpLogin(const std::string& email, const std::string& password, const std::string& held = "") {
    LoginScreen s;
    s.login = First(kObjectLogin);
    if (!tovarin::rt::InstanceOf(s.login)) s.login = Create(kObjectLogin);
    s.user = Create(kObjectTextLine);
    s.password = Create(kObjectTextLine);
    s.button = Create(kObjectButton);
    s.create = Create(kObjectButton);
    s.instead = Create(kObjectButton);
    tovarin::rt::SetInstanceVariable(s.user, "text_actual", Text(email));
    tovarin::rt::SetInstanceVariable(s.password, "text_actual", Text(password));
    const std::pair<const char*, ZVRValue> fields[] = {
        {"username_id", s.user}, {"password_id", s.password},     {"login_id", s.button},
        {"create_id", s.create}, {"login_instead_id", s.instead}, {"username_hold_for_google", Text(held)},
        {"mode", Num(1)},        {"list", tovarin::rt::Array({})}};
    for (const auto& [name, value] : fields) tovarin::rt::SetInstanceVariable(s.login, name, value);
    for (const ZVRValue& b : {s.create, s.instead})
        tovarin::rt::SetInstanceVariable(b, "disabled", ZVRValue::Bool(true));
    return s;
}

// The statement windows open: "title|text" each.
inline Texts Statements() {
    Texts out;
    tovarin::rt::ForEachInstance(kObjectWindowStatement, [&](const ZVRValue& w) {
        out.push_back(TextOf(tovarin::rt::InstanceVariable(w, "title")) + "|" +
                      TextOf(tovarin::rt::InstanceVariable(w, "text")));
    });
    return out;
}

inline Texts ListTexts(const ZVRValue& list) {
    Texts out;
    const int n = int(tovarin::rt::Number(tovarin::rt::Call(g_Func_ds_list_size, {list}), 0));
    for (int i = 0; i < n; ++i) out.push_back(TextOf(tovarin::rt::Call(g_Func_ds_list_find_value, {list, Num(i)})));
    return out;
}
inline Texts ArrayTexts(const ZVRValue& array) {
    Texts out;
    for (int i = 0; i < tovarin::rt::Length(array); ++i) out.push_back(TextOf(tovarin::rt::Element(array, i)));
    return out;
}

}  // namespace replytest
