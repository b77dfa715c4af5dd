// account.info: an account's row of the account table `accounts`. Saving
// writes the signed-in row, signing in reads it back and starts the
// account's data load (keeping the password of this run's accepted
// sign-in over a stored one), and the scan rebuilds the whole table from the
// account folders the file index knows. The password and the proof of a
// teacher account are enciphered; characters the cipher cannot carry are
// escaped first, so they come back as they were. The proof is the web
// service's to give: a downloaded account file's flag replaces the local
// one's, whichever copy is newer.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"
#include "app/storage/StoredFiles.h"
#include "app/sync/SignInVerdicts.h"
#include "app/sync/SyncStamp.h"
#include "shared/TextCipher.h"

using namespace tovarin::rt;
using namespace tovarin::storage;
using tovarin::shared::decipher;
using tovarin::shared::encipher;

namespace {

constexpr const char* kFile = "account.info";
constexpr int kFields = 6;

ZVRValue Unescaped(CInstance* self, const ZVRValue& v) {
    return RunScript(ktl_Script_sc_safe_for_server_reverse, self, {v});
}

std::string Enciphered(const ZVRValue& v) { return tovarin::sync::SafeForServer(encipher(EscapeForCipher(TextOf(v)))); }

std::string Deciphered(CInstance* self, const ZVRValue& v) {
    return UnescapeFromCipher(decipher(TextOf(Unescaped(self, v))));
}

bool Exists(CInstance* self, const std::string& path) {
    return Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)}));
}

// The six fields a decoded account file gives; false when its "main" is
// missing or too short to be a row, which leaves the row alone.
bool RowOf(CInstance* self, const ZVRValue& map, ZVRValue (&fields)[kFields]) {
    if (!MemberIsList(map, "main")) return false;
    const ZVRValue main = Member(map, "main");
    if (ListSize(main) < kFields) return false;
    fields[0] = Unescaped(self, ListItem(main, 0));
    fields[1] = Unescaped(self, ListItem(main, 1));
    fields[3] = Unescaped(self, ListItem(main, 3));
    fields[4] = Text(Deciphered(self, ListItem(main, 4)));
    fields[5] = Unescaped(self, ListItem(main, 5));
    // Only a file written for a teacher carries the account name enciphered.
    // The plain rule (the deciphered proof equals the name) is not followed
    // to the letter here: an empty proof is what every student file holds,
    // and with an empty account name (a damaged or edited file) it would
    // equal the name and make a teacher of a student. An empty proof never
    // proves a teacher; a teacher's own name is never empty, so no real
    // teacher file reads otherwise.
    const std::string proof = Deciphered(self, ListItem(main, 2));
    const bool teacher = !proof.empty() && proof == TextOf(fields[3]);
    fields[2] = ZVRValue::Bool(!teacher);
    return true;
}

// Reads an account file; -1 when it does not decode, 0 when it holds no
// row, 1 with the row's fields.
int ReadRow(CInstance* self, const std::string& path, ZVRValue (&fields)[kFields]) {
    ZVRValue line;
    if (!ReadStoredText(path, &line)) return 0;
    const ZVRValue map = DecodeJson(line);
    // The decoded map holds what the file did; its text can go.
    line = ZVRValue{};
    if (Number(map, -1) == -1) return -1;
    const bool row = RowOf(self, map, fields);
    DestroyMap(map);
    return row ? 1 : 0;
}

void SetRow(int n, const ZVRValue (&fields)[kFields]) {
    ZVRValue accounts = Global("accounts"_held);
    ZVRValue row = Element(accounts, n);
    if (KIND_OF(&row) != KIND_ARRAY) row = Array({});
    for (int k = 0; k < kFields; ++k) SetElement(row, k, fields[k]);
    SetElement(accounts, n, row);
    SetGlobal("accounts", accounts);
}

}  // namespace

namespace tovarin::storage {

bool TakeTeacherFlag(CInstance* self, const std::string& downloaded, const std::string& local) {
    ZVRValue service[kFields], own[kFields];
    if (ReadRow(self, downloaded, service) != 1) return false;
    ZVRValue line;
    if (!ReadStoredText(local, &line)) return false;
    const ZVRValue map = DecodeJson(line);
    line = ZVRValue{};
    if (Number(map, -1) == -1) return false;
    bool changed = false;
    if (RowOf(self, map, own) && Truthy(own[2]) != Truthy(service[2])) {
        const bool teacher = !Truthy(service[2]);
        Call(g_Func_ds_list_replace, {Member(map, "main"), Num(2), Text(teacher ? Enciphered(own[3]) : std::string())});
        changed = WriteStoredFile(self, local, EncodeJson(map), "failed account save event");
    }
    DestroyMap(map);
    return changed;
}

}  // namespace tovarin::storage

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_save_account) {
    (void)other, (void)argc, (void)args;
    std::string path;
    const ZVRValue accounts = Global("accounts"_held);
    if (KIND_OF(&accounts) != KIND_ARRAY || !AccountFilePath(self, kFile, &path)) return result;
    const ZVRValue field2 = AccountField(0, 2);
    double student = 1;
    const bool teacher = NumberOf(field2, &student) && student == 0;
    const ZVRValue map = Call(g_Func_ds_map_create, {});
    Call(g_Func_ds_map_add_list, {map, Text("sync_time"), NewList({RunScript(ktl_Script_sc_time_now_utc, self)})});
    Call(g_Func_ds_map_add_list,
         {map, Text("main"),
          NewList({AccountField(0, 0), AccountField(0, 1), Text(teacher ? Enciphered(AccountField(0, 3)) : ""),
                   RunScript(ktl_Script_sc_safe_for_server, self, {AccountField(0, 3)}),
                   Text(Enciphered(AccountField(0, 4))),
                   RunScript(ktl_Script_sc_safe_for_server, self, {AccountField(0, 5)})})});
    const std::string text = EncodeJson(map);
    DestroyMap(map);
    if (WriteStoredFile(self, path, text, "failed account save event")) UploadAccountFile(self, kFile);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_save_account)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_account) {
    (void)other, (void)argc, (void)args;
    RunScript(ktl_Script_sc_window_set_caption, self);
    if (InstanceExists(Num(kObjectPersistentEvents))) RunScript(ktl_Script_sc_show_message, self, {Text("obpe error")});
    std::string path;
    ZVRValue fields[kFields];
    if (AccountFilePath(self, kFile, &path) && ReadRow(self, path, fields) == 1) {
        // The password the service accepted at this run's sign-in wins over
        // the stored one, and the file is written again with it.
        std::string accepted;
        const std::string name = TextOf(fields[3]);
        const bool stale = tovarin::sync::RequestText(AccountField(0, 3)) == name &&
                           tovarin::sync::AcceptedSignIn(name, &accepted) && TextOf(fields[4]) != accepted;
        if (stale) fields[4] = Text(accepted);
        SetRow(0, fields);
        if (stale) RunScript(ktl_Script_sc_save_account, self);
    }
    Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_9"), Num(kObjectGlobals)}, self);
    Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_9"), Num(kObjectPersistentEvents)}, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_account)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_accounts_from_file) {
    (void)other, (void)argc, (void)args;
    // Each account's picture enters the index: the index file is written
    // once, after the last (once a folder, the writes grew with the square
    // of the number of accounts).
    const IndexWriteBatch batch;
    if (Truthy(RunScript(ktl_Script_sc_directory_exists, self, {Text("temp")})))
        RunScript(ktl_Script_sc_directory_destroy, self, {Text("temp")});
    std::vector<std::string> folders;
    // Every name the folder search gives has an index entry inside it, so
    // each is a folder for the index: testing each again walked the whole
    // index once a folder.
    for (std::string name = TextOf(RunScript(ktl_Script_sc_file_find_first, self, {Text(""), Num(16)})); !name.empty();
         name = TextOf(RunScript(ktl_Script_sc_file_find_next, self)))
        folders.push_back(name);
    SetGlobal("accounts", Array({}));
    const std::string slash = Slash();
    for (const std::string& folder : folders) {
        const std::string path = folder + slash + kFile;
        if (!StaysInside(path)) {
            RunScript(ktl_Script_sc_corrupt, self, {Text("refused path " + path)});
            continue;
        }
        if (!Exists(self, path) || Exists(self, folder + slash + "noaccess.txt")) continue;
        ZVRValue fields[kFields];
        const int read = ReadRow(self, path, fields);
        if (read == -1) RunScript(ktl_Script_sc_corrupt, self, {Text("failed account load event")});
        if (read != 1) continue;
        const int n = Length(Global("accounts"_held));
        SetRow(n, fields);
        if (Exists(self, folder + slash + "profile.img")) RunScript(ktl_Script_sc_load_image, self, {Num(n)});
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_accounts_from_file)
