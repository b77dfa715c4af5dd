#include "app/accounts/ForgetAccount.h"

#include <string>

#include "app/accounts/AccountSelector.h"
#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"

using namespace tovarin::rt;

namespace tovarin::accounts {

bool WriteForgetMarker(CInstance* self) {
    std::string path;
    if (!tovarin::storage::AccountFilePath(self, kMarkerFile, &path)) return false;
    const ZVRValue handle = RunScript(ktl_Script_sc_file_text_open_write, self, {Text(path)});
    bool stored = Number(handle, -1) != -1;
    if (stored) {
        stored = Truthy(Call(g_Func_file_text_close, {handle}, self));
        if (!stored) RunScript(ktl_Script_sc_remove_from_list_of_files, self, {Text(path)});
    }
    if (!stored) RunScript(ktl_Script_sc_corrupt, self, {Text("failed forget account event")});
    return stored;
}

void ReloadAccountsAtLogin(CInstance* self) {
    SetGlobal("accounts", Array({}));
    RunScript(ktl_Script_sc_load_accounts_from_file, self);
    Call(g_Func_room_goto, {Num(kRoomLogin)}, self);
}

}  // namespace tovarin::accounts
