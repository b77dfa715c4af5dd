// The register of refused credentials on the controller (SignInVerdicts.h).
#include "app/sync/SignInVerdicts.h"

#include <string>
#include <unordered_set>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/sync/SyncStamp.h"
#include "app/sync/Uploads.h"

using namespace tovarin::rt;

namespace {

constexpr int kAccountName = 3, kAccountPassword = 4;

ZVRValue Register(CInstance* controller) {
    return tovarin::sync::ControllerMap(controller, tovarin::sync::kRefusedSignIns);
}

ZVRValue Find(const ZVRValue& map, const std::string& key) { return Call(g_Func_ds_map_find_value, {map, Text(key)}); }

}  // namespace

namespace tovarin::sync {

std::string EntryAddress(const std::string& entry) {
    const size_t close = entry.find(')');
    return close == std::string::npos ? entry : entry.substr(0, close + 1);
}

void NoteSignInRefused(CInstance* controller, const std::string& address) {
    if (!controller) return;
    Call(g_Func_ds_map_delete, {ControllerMap(controller, kFreshSignIns), Text(address)});
    // A refusal while one is already noted starts no new wait: the answers
    // of requests that went together come in one after another.
    const ZVRValue left = Find(Register(controller), address);
    if (KIND_OF(&left) != KIND_UNDEFINED && Number(left, 0) > 0) return;
    Call(g_Func_ds_map_set, {Register(controller), Text(address), Num(kDrainsBetweenProbes)});
}

void NoteSignInAccepted(CInstance* controller, const std::string& address) {
    if (!controller) return;
    Call(g_Func_ds_map_delete, {Register(controller), Text(address)});
    Call(g_Func_ds_map_set, {ControllerMap(controller, kFreshSignIns), Text(address), ZVRValue::Bool(true)});
}

std::unordered_set<std::string> TakeFreshSignIns(CInstance* controller) {
    std::unordered_set<std::string> fresh;
    if (!controller) return fresh;
    const ZVRValue map = ControllerMap(controller, kFreshSignIns);
    for (ZVRValue key = Call(g_Func_ds_map_find_first, {map}); KIND_OF(&key) != KIND_UNDEFINED;
         key = Call(g_Func_ds_map_find_next, {map, key}))
        fresh.insert(TextOf(key));
    for (const std::string& address : fresh) Call(g_Func_ds_map_delete, {map, Text(address)});
    return fresh;
}

bool SignInRefused(CInstance* controller, const std::string& address) {
    return controller && Truthy(Call(g_Func_ds_map_exists, {Register(controller), Text(address)}));
}

void CountDownSignInProbes(CInstance* controller) {
    if (!controller) return;
    const ZVRValue refused = Register(controller);
    for (ZVRValue key = Call(g_Func_ds_map_find_first, {refused}); KIND_OF(&key) != KIND_UNDEFINED;
         key = Call(g_Func_ds_map_find_next, {refused, key})) {
        const double left = Number(Call(g_Func_ds_map_find_value, {refused, key}), 0);
        if (left > 0) Call(g_Func_ds_map_set, {refused, key, Num(left - 1)});
    }
}

bool TakeSignInProbe(CInstance* controller, const std::string& address) {
    if (!SignInRefused(controller, address) || Number(Find(Register(controller), address), 0) > 0) return false;
    Call(g_Func_ds_map_set, {Register(controller), Text(address), Num(kDrainsBetweenProbes)});
    return true;
}

void RememberAcceptedSignIn(CInstance* controller, const std::string& name, const std::string& password) {
    if (controller) Set(controller, kAcceptedSignIn, Array({Text(name), Text(password)}));
}

bool AcceptedSignIn(const std::string& name, std::string* password) {
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!controller) return false;
    const ZVRValue accepted = InstanceVariable(Me(controller), kAcceptedSignIn);
    if (KIND_OF(&accepted) != KIND_ARRAY || TextOf(Element(accepted, 0)) != name) return false;
    *password = TextOf(Element(accepted, 1));
    return true;
}

std::string CurrentAddress(const std::string& accountName) {
    const ZVRValue accounts = Global("accounts");
    for (int i = 0; i < Length(accounts); ++i) {
        const ZVRValue row = Element(accounts, i);
        if (RequestText(Element(row, kAccountName)) == accountName)
            return accountName + "(" + RequestText(Element(row, kAccountPassword)) + ")";
    }
    std::string found;
    ForEachInstance(kObjectStudent, [&](const ZVRValue& student) {
        if (found.empty() && RequestText(InstanceVariable(student, "username")) == accountName)
            found = accountName + "(" + RequestText(InstanceVariable(student, "password")) + ")";
    });
    return found;
}

}  // namespace tovarin::sync
