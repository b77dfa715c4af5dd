// `sc_login`: the e-mail address and password typed into the login screen
// become the signed-in account without asking the web service. The typed
// texts are stored as they are, as a new row (an address already saved gets
// a second row) that is then swapped into row 0; the previous account's
// calendar records go, and the login screen's alarm 0 saves and loads the
// account in the next step.
#include <vector>

#include "app/accounts/LoginScreen.h"
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;
using namespace tovarin::accounts;

namespace {

constexpr int kSaveAndLoadAlarm = 0;

void Register(CInstance* login) {
    const int n = AccountRows();
    ZVRValue accounts = Global("accounts"_held);
    if (KIND_OF(&accounts) != KIND_ARRAY) accounts = Array({});
    const ZVRValue row = Array({Num(1), Text(""), Num(1), InstanceVariable(Widget(login, "username_id"), "text_actual"),
                                InstanceVariable(Widget(login, "password_id"), "text_actual"), Num(1)});
    SetElement(accounts, n, row);
    SetGlobal("accounts", accounts);
    if (n != 0) SwapWithFirstAccount(n);
    Call(g_Func_instance_destroy, {Num(kObjectCalendar)}, login);
    SetAlarm(login, kSaveAndLoadAlarm, 1);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_login) {
    (void)self, (void)other, (void)argc, (void)args;
    std::vector<CInstance*> screens;
    ForEachInstance(kObjectLogin, [&](const ZVRValue& login) {
        if (CInstance* instance = InstanceOf(login)) screens.push_back(instance);
    });
    for (CInstance* login : screens) Register(login);
    return Return(result, ZVRValue{});
}
TOVARIN_GLOBAL_SCRIPT(sc_login)
