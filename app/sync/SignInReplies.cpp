// The replies of the update check, the sign-up, the sign-in and the Google
// sign-in: keyword tests 1 to 7 of the controller's HTTP event. They act on
// the login screen's controls, open statement windows, and on a sign-in
// write the account row and start the download of the account's files.
#include <cctype>
#include <string>
#include <string_view>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/sync/ServerReplies.h"
#include "app/sync/SignInVerdicts.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;

namespace {

constexpr const char* kSignInPosts = "sign_in_posts";  // [[request id, e-mail, password], ...]
constexpr int kAccountFields = 6;
constexpr double kWelcomePage = 2;
constexpr int kUpdateAlarm = 9, kFallbackAlarm = 1;
constexpr const char* kLoginTitle = "Login";
constexpr const char* kIncorrect = "Incorrect email and/or password";
constexpr const char* kNoGoogleAccount =
    "There is no account associated with this email address yet. Please create an account first.";

bool BeginsWith(std::string_view text, std::string_view key) { return text.substr(0, key.size()) == key; }

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

ZVRValue Field(const ZVRValue& instance, const char* name) { return InstanceVariable(instance, name); }
std::string TextField(const ZVRValue& instance, const char* control) {
    return tovarin::sync::RequestText(Field(Field(instance, control), "text_actual"));
}

bool AnyLogin() { return Number(Call(g_Func_instance_number, {Num(kObjectLogin)})) > 0; }

void EnableSignUpButtons(const ZVRValue& login) {
    SetInstanceVariable(Field(login, "create_id"), "disabled", ZVRValue::Bool(false));
    SetInstanceVariable(Field(login, "login_instead_id"), "disabled", ZVRValue::Bool(false));
}

// The credentials a sign-in posted, taken out of the controller's record.
bool TakeSignInPost(CInstance* controller, const ZVRValue& requestId, std::string* email, std::string* password) {
    const ZVRValue posts = InstanceVariable(Me(controller), kSignInPosts);
    ZVRValue rest = Array({});
    bool found = false;
    for (int i = 0; i < Length(posts); ++i) {
        const ZVRValue post = Element(posts, i);
        if (!found && Number(Element(post, 0), -1) == Number(requestId, -2)) {
            *email = TextOf(Element(post, 1));
            *password = TextOf(Element(post, 2));
            found = true;
        } else {
            SetElement(rest, Length(rest), post);
        }
    }
    if (found) Set(controller, kSignInPosts, rest);
    return found;
}

void AnswerUpdate(CInstance* controller, const std::string& reply) {
    if (reply == "UPDATE:NONE") {
        if (!Truthy(Global("show_update_result"_held))) return;
        SetGlobal("show_update_result", ZVRValue::Bool(false));
        tovarin::sync::ShowStatement(controller, "Updates", "There are no updates at this time");
        return;
    }
    // Only an https:// address is offered: a reply must never have the
    // browser open a local file or any other kind of address.
    const std::string address = reply.substr(7);
    if (!BeginsWith(address, "https://")) return;
    SetGlobal("update_server_file", Text(address));
    SetAlarm(controller, kUpdateAlarm, 1);
}

void AnswerGoogle(const std::string& answer) {
    ForEachInstance(kObjectLogin, [&](const ZVRValue& login) {
        const ZVRValue user = Field(login, "username_id"), password = Field(login, "password_id");
        SetInstanceVariable(user, "text_actual", Field(login, "username_hold_for_google"));
        if (answer == "NO") {
            SetInstanceVariable(user, "active", ZVRValue::Bool(false));
            SetInstanceVariable(user, "update", ZVRValue::Bool(true));
            SetInstanceVariable(password, "active", ZVRValue::Bool(true));
            return;
        }
        SetInstanceVariable(password, "text_actual", Text(answer));
        SetInstanceVariable(Field(login, "login_id"), "pressed", ZVRValue::Bool(true));
    });
}

// Writes the signed-in account as row 0: a row of the same name is
// replaced, else one is added, and the former row 0 takes its place.
void WriteAccountRow(const std::string& name, const std::string& password) {
    ZVRValue accounts = Global("accounts"_held);
    if (KIND_OF(&accounts) != KIND_ARRAY) accounts = Array({});
    int k = Length(accounts);
    for (int i = 0; i < Length(accounts); ++i)
        if (TextOf(Element(Element(accounts, i), 3)) == name) {
            k = i;
            break;
        }
    const ZVRValue row =
        Array({ZVRValue::Bool(true), Text(""), ZVRValue::Bool(true), Text(name), Text(password), ZVRValue::Bool(true)});
    if (k != 0 && Length(accounts) > 0) {
        SetElement(accounts, k, Element(accounts, 0));
        SetElement(accounts, 0, row);
    } else {
        SetElement(accounts, k, row);
    }
    static_assert(kAccountFields == 6);
    SetGlobal("accounts", accounts);
}

void AnswerSignIn(CInstance* controller, const std::string& reply, const ZVRValue& requestId) {
    if (BeginsWith(reply, "LOGIN:") && reply.size() > 6) {
        SetGlobal("student_wizard", ZVRValue::Bool(true));
        SetGlobal("student_wizard_text", Text(tovarin::sync::SafeForServerReverse(reply.substr(6))));
    }
    std::string name, password;
    if (!TakeSignInPost(controller, requestId, &name, &password)) {
        // A sign-in this run did not post: the fields still hold it.
        const ZVRValue login = Call(g_Func_instance_find, {Num(kObjectLogin), Num(0)});
        if (!InstanceOf(login)) return;
        name = Lower(TextField(login, "username_id"));
        password = TextField(login, "password_id");
    }
    const std::string slash = TextOf(Global("slash"_held));
    const std::string marker = name + slash + "noaccess.txt";
    if (!name.empty() && tovarin::sync::BareFileName(name) &&
        Truthy(RunScript(ktl_Script_sc_file_exists, controller, {Text(marker)})))
        RunScript(ktl_Script_sc_file_delete, controller, {Text(marker)});
    if (!AnyLogin()) return;
    WriteAccountRow(name, password);
    // Accepted now: uploads refused under this credential may go again,
    // and the account file read at the load keeps this password.
    tovarin::sync::NoteSignInAccepted(controller, name + "(" + password + ")");
    tovarin::sync::RememberAcceptedSignIn(controller, name, password);
    Call(g_Func_instance_destroy, {Num(kObjectCalendar)}, controller);
    const ZVRValue row = Element(Global("accounts"_held), 0);
    RunScript(ktl_Script_sc_download, controller,
              {Text(TextOf(Element(row, 3)) + "(" + tovarin::sync::RequestText(Element(row, 4)) + ")")});
}

}  // namespace

namespace tovarin::sync {

ZVRValue PostSignIn(CInstance* self, const std::string& email, const std::string& password) {
    const std::string name = Lower(email);
    const ZVRValue id =
        Call(g_Func_http_post_string,
             {Text(tovarin::core::ServiceAddress() + "/php/login.php?"),
              Text("action=login&url=" + name + "(" + password + ")&key=" + tovarin::core::ServiceAccessKey())},
             self);
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (controller && Number(id, -1) >= 0) {
        ZVRValue posts = InstanceVariable(Me(controller), kSignInPosts);
        if (KIND_OF(&posts) != KIND_ARRAY) posts = Array({});
        SetElement(posts, Length(posts), Array({id, Text(name), Text(password)}));
        Set(controller, kSignInPosts, posts);
    }
    return id;
}

bool AnswerSignInReply(CInstance* controller, const std::string& reply, const ZVRValue& requestId) {
    if (BeginsWith(reply, "UPDATE:")) {
        AnswerUpdate(controller, reply);
    } else if (reply == "USER CREATED") {
        ForEachInstance(kObjectLogin, [&](const ZVRValue& login) {
            SetInstanceVariable(login, "mode", Num(kWelcomePage));
            if (CInstance* target = InstanceOf(login)) {
                Call(g_Func_event_user, {Num(0)}, target);
                SetAlarm(target, 1, 1);
            }
        });
    } else if (BeginsWith(reply, "USER_NEW:")) {
        ShowStatement(controller, "New account", reply.substr(9));
        ForEachInstance(kObjectLogin, EnableSignUpButtons);
    } else if (BeginsWith(reply, "LOGIN_GOOGLE:")) {
        const std::string answer = reply.substr(13);
        AnswerGoogle(answer);
        if (answer == "NO") ShowStatement(controller, kLoginTitle, kNoGoogleAccount);
    } else if (BeginsWith(reply, "LOGIN")) {
        AnswerSignIn(controller, reply, requestId);
    } else if (reply == "NO LOGIN") {
        std::string name, password;
        TakeSignInPost(controller, requestId, &name, &password);  // nothing more to sign in with
        ShowStatement(controller, kLoginTitle, kIncorrect);
        SetAlarm(controller, kFallbackAlarm, 0);
    } else if (reply == "SYNC:NO ACCOUNT") {
        DebugMessage(controller, reply);
        // The sign-in's own download was refused (the password changed
        // elsewhere since): waiting for the fallback helps no one.
        std::string address;
        if (DownloadPostAddress(controller, requestId, &address) && Alarm(controller, kFallbackAlarm) > 0) {
            ShowStatement(controller, kLoginTitle, kIncorrect);
            SetAlarm(controller, kFallbackAlarm, 0);
            RunScript(ktl_Script_sc_load_account, controller);
            RunScript(ktl_Script_sc_load_image, controller);
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace tovarin::sync
