// The login screen's Step: at most one pressed button of the shown page is
// handled per step, in the page's order; every refusal is a statement
// window and posts nothing. Sign-in, forgotten password and registration
// are posted to the service's "/php/login.php?".
#include <cctype>
#include <string>

#include "app/accounts/LoginScreen.h"
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/sync/ServerReplies.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;
using namespace tovarin::accounts;

namespace {

constexpr double kMinimumPassword = 6;
constexpr double kBufferGrow = 1;
// The instance layer of the global defaults' object, as the account load uses.
constexpr const char* kGlobalsLayer = "la_9";

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes the button's press: true when it was pressed (and clears it).
bool TakePress(CInstance* self, const char* button) {
    const ZVRValue widget = Widget(self, button);
    if (!Truthy(InstanceVariable(widget, "pressed"_held))) return false;
    SetInstanceVariable(widget, "pressed"_held, ZVRValue::Bool(false));
    return true;
}

bool Escapable(const std::string& text) { return tovarin::sync::SafeForServer(text) == text; }
bool ValidEmail(CInstance* self, const std::string& text) {
    return Truthy(RunScript(ktl_Script_sc_valid_email, self, {Text(text)}));
}
bool ValidEmailWithHashtag(CInstance* self, const std::string& text) {
    return Truthy(RunScript(ktl_Script_sc_valid_email_with_hashtag, self, {Text(text)}));
}

void Post(CInstance* self, const std::string& body) {
    Call(g_Func_http_post_string,
         {Text(tovarin::core::ServiceAddress() + "/php/login.php?"),
          Text(body + "&key=" + tovarin::core::ServiceAccessKey())},
         self);
}

void ShowPage(CInstance* self, int page) {
    Set(self, "mode"_held, Num(page));
    Call(g_Func_event_user, {Num(kUserShowPage)}, self);
}

void SignIn(CInstance* self) {
    const std::string email = TypedText(self, "username_id"), password = TypedText(self, "password_id");
    const std::string held = TextOf(FieldOf(self, "teacher_login_username"_held));
    if (!email.empty() && email == held) {
        if (password == TextOf(FieldOf(self, "teacher_login_password"_held)))
            Call(g_Func_event_user, {Num(kUserSignInSaved)}, self);
        else
            Statement(self, "Login", "The password is invalid");
        return;
    }
    if (email.empty() || password.empty()) {
        Statement(self, "Login", "Please fill in the email and password fields");
    } else if (ValidEmailWithHashtag(self, email) && Escapable(password)) {
        ForEachInstance(kObjectPersistent,
                        [](const ZVRValue& c) { SetAlarm(InstanceOf(c), kFallbackAlarm, kFallbackSteps); });
        tovarin::sync::PostSignIn(self, email, password);
    } else {
        Statement(self, "Login",
                  "The email or password is invalid. The email can contain a combination of letters and numbers.");
    }
}

void Forgot(CInstance* self) {
    const std::string email = TypedText(self, "username_id");
    if (!email.empty() && ValidEmailWithHashtag(self, email)) {
        Post(self, "action=forgot_password&email=" + Lower(email));
        Statement(self, "Forgot email",
                  "Please check your email. If your teacher did not use an email for your account it will be sent to "
                  "them instead.");
    } else {
        Statement(self, "Forgot email", "Please fill in the email address you wish to recover the password of");
    }
}

void Register(CInstance* self) {
    const std::string email = TypedText(self, "username_id"), password = TypedText(self, "password_id");
    if (!email.empty() && ValidEmail(self, email) &&
        Number(Call(g_Func_string_length, {Text(password)}, self)) >= kMinimumPassword && Escapable(password)) {
        ShowPage(self, kPageRegister);
    } else if (!email.empty()) {
        Statement(self, "New account",
                  ValidEmail(self, email) ? "The password must be at least 6 character in length and may not include "
                                            "'&', '=', or '+'"
                                          : "Your email address is invalid. Make sure you typed it in properly. Also "
                                            "avoid using the '&', '=', and '+' symbols.");
    } else {
        Statement(self, "New account", "Please fill in the email and password you want to use for your new account");
    }
}

void CreateUser(CInstance* self) {
    const std::string first = TypedText(self, "first_name_id"), last = TypedText(self, "last_name_id");
    const std::string password = TypedText(self, "password_id"), repeat = TypedText(self, "password_repeat_id");
    if (!first.empty() && repeat == password) {
        if (!Escapable(first) || !Escapable(last)) {
            Statement(self, "New account", "You may not include '&', '=', or '+' in any of the fields");
            return;
        }
        SetInstanceVariable(Widget(self, "create_id"), "disabled"_held, ZVRValue::Bool(true));
        SetInstanceVariable(Widget(self, "login_instead_id"), "disabled"_held, ZVRValue::Bool(true));
        SetAlarm(self, 1, kSignUpRetrySteps);
        Post(self, "action=new&argument0=" + Lower(TypedText(self, "username_id")) + "&argument1=" + password);
    } else if (!first.empty() && !repeat.empty()) {
        Statement(self, "New account", "The passwords do not match");
    } else {
        Statement(self, "New account", "Please fill in all the fields");
    }
}

// The raw pixels of the picked picture's surface as the account's
// "profile.png".
void SavePicture(CInstance* self, const std::string& folder) {
    const ZVRValue surface = FieldOf(self, "surface_to_save"_held);
    if (!SurfaceExists(surface)) return;
    const ZVRValue buffer = Call(g_Func_buffer_create, {Num(1), Num(kBufferGrow), Num(1)}, self);
    Call(g_Func_buffer_get_surface, {buffer, surface, Num(0)}, self);
    Call(g_Func_buffer_save, {buffer, Text(folder + TextOf(Global("slash"_held)) + "profile.png")}, self);
    Call(g_Func_buffer_delete, {buffer}, self);
}

// An account registered here has no teacher to grant it anything: left at
// the defaults (every student permission off) its owner could never add a
// course or a calendar. It starts with every permission, kept in its
// preferences file so the next sign-in has them too; a teacher who later
// takes the student on changes them on the student's permissions page.
//
// After "Switch Users" the preference globals still hold the previous
// account's settings (its accent, school day, breaks, course word, grade
// table): they are set back to their defaults first, by the same global
// defaults every account load runs, so the new account's file starts from
// those and holds nothing of another account's. The dark mode stays as it
// is: it is the window's theme, which the defaults keep across every account
// load (a new account without this file would keep it the same way).
void GrantOwnAccountEverything(CInstance* self) {
    Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(kGlobalsLayer), Num(kObjectGlobals)}, self);
    const ZVRValue defaults = Global("permissions_default"_held);
    ZVRValue permissions = Array({});
    for (int i = 0; i < Length(defaults); ++i) SetElement(permissions, i, ZVRValue::Bool(true));
    SetGlobal("permissions", permissions);
    RunScript(ktl_Script_sc_save_preferences, self);
}

// The new account becomes row 0 (the former row 0 takes its row); the
// account name is the lowered e-mail, as a sign-in names its folder.
void Finish(CInstance* self) {
    const int n = AccountRows();
    const std::string first = TypedText(self, "first_name_id"), last = TypedText(self, "last_name_id");
    const std::string name = Lower(TypedText(self, "username_id"));
    ZVRValue accounts = n > 0 ? Global("accounts"_held) : Array({});
    SetElement(accounts, n,
               Array({ZVRValue::Bool(false), Text(last.empty() ? first : first + " " + last), ZVRValue::Bool(true),
                      Text(name), Text(TypedText(self, "password_id")), ZVRValue::Bool(true)}));
    SetGlobal("accounts", accounts);
    if (n != 0) SwapWithFirstAccount(n);
    const ZVRValue image = FieldOf(self, "image"_held);
    if (Number(image, -1) != -1) {
        MarkFirstAccountPictured();
        SavePicture(self, name);
        if (Number(image) != kSpriteProfileDefault && Truthy(Call(g_Func_sprite_exists, {image}, self)))
            Call(g_Func_sprite_delete, {image}, self);
        Set(self, "image"_held, Num(-1));
        RunScript(ktl_Script_sc_save_image, self);
        RunScript(ktl_Script_sc_save_account, self);
    }
    GrantOwnAccountEverything(self);
    Call(g_Func_instance_destroy, {Num(kObjectCalendar)}, self);
    SetAlarm(self, 0, 1);
}

}  // namespace

ZVRValue& ktl_Object_ob_login_Step_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    switch (int(NumberField(self, "mode"_held, -1))) {
        case kPageSignIn:
            if (TakePress(self, "login_id"))
                SignIn(self);
            else if (TakePress(self, "forgot_id"))
                Forgot(self);
            else if (TakePress(self, "new_id"))
                Register(self);
            break;
        case kPageRegister:
            if (TakePress(self, "create_id"))
                CreateUser(self);
            else if (TakePress(self, "login_instead_id"))
                ShowPage(self, kPageSignIn);
            break;
        case kPageWelcome:
            if (TakePress(self, "finish_id")) Finish(self);
            break;
        default:
            break;
    }
    return result;
}
