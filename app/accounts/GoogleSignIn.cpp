// `kt_callback_google_login`: the entry point a Google sign-in component
// would call with the ID token of a user who signed in. The token's payload
// is read (its signature is not checked: the web service decides), and a
// verified e-mail address is held on the login screen and sent to the
// service, which answers with the account's password or "NO". This build
// starts no such component, so nothing calls the script but a test.
#include <string>
#include <vector>

#include "app/accounts/LoginScreen.h"
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;
using namespace tovarin::accounts;

namespace {

constexpr double kBufferString = 11;
constexpr double kSeekStart = 0;
constexpr double kMapType = 1;

std::vector<std::string> Split(const std::string& text, char at) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == at)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// An ID token's payload is URL-safe Base64 without padding; the decoder
// reads the standard alphabet, padded to a multiple of four.
std::string StandardBase64(std::string payload) {
    for (char& c : payload) {
        if (c == '-') c = '+';
        if (c == '_') c = '/';
    }
    while (payload.size() % 4 != 0) payload += '=';
    return payload;
}

// The payload's bytes as text up to the first zero byte; false when it
// decodes to no bytes at all.
bool DecodePayload(const std::string& payload, std::string* text) {
    const ZVRValue buffer = Call(g_Func_buffer_base64_decode, {Text(StandardBase64(payload))});
    if (Number(buffer, -1) < 0) return false;
    const bool some = Number(Call(g_Func_buffer_get_size, {buffer}), 0) > 0;
    if (some) {
        Call(g_Func_buffer_seek, {buffer, Num(kSeekStart), Num(0)});
        *text = TextOf(Call(g_Func_buffer_read, {buffer, Num(kBufferString)}));
    }
    Call(g_Func_buffer_delete, {buffer});
    return some;
}

// A JSON true (read as 1), not a text or any other number.
bool IsTrue(const ZVRValue& value) {
    double n = 0;
    return KIND_OF(&value) != KIND_STRING && NumberOf(value, &n) && n == 1;
}

void AskForAccount(const std::string& email) {
    ForEachInstance(kObjectLogin, [&](const ZVRValue& login) {
        SetInstanceVariable(login, "username_hold_for_google", Text(email));
    });
    Call(g_Func_http_post_string, {Text(tovarin::core::ServiceAddress() + "/php/login.php?"),
                                   Text("action=login_from_google&email=" + tovarin::sync::SafeForServer(email) +
                                        "&key=" + tovarin::core::ServiceAccessKey())});
}

}  // namespace

// Argument: the ID token, a JSON Web Token (header, payload, signature).
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_kt_callback_google_login) {
    (void)other;
    const std::string token = TextOf(Argument(argc, args, 0));
    // The token is a credential: its length is logged, never its text.
    RunScript(ktl_Script_sc_show_debug_message, self,
              {Text("Received Token: " + std::to_string(token.size()) + " characters")});
    const std::vector<std::string> parts = Split(token, '.');
    if (parts.size() < 2) return Return(result, ZVRValue{});
    std::string text;
    if (!DecodePayload(parts[1], &text)) return Return(result, ZVRValue{});
    const ZVRValue map = Call(g_Func_json_decode, {Text(text)});
    if (Number(map, -1) < 0 || !Truthy(Call(g_Func_ds_exists, {map, Num(kMapType)}))) return Return(result, ZVRValue{});
    if (IsTrue(Call(g_Func_ds_map_find_value, {map, Text("email_verified")}))) {
        if (Truthy(Call(g_Func_ds_map_exists, {map, Text("email")})))
            AskForAccount(TextOf(Call(g_Func_string, {Call(g_Func_ds_map_find_value, {map, Text("email")})})));
    }
    Call(g_Func_ds_map_destroy, {map});
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(kt_callback_google_login)
