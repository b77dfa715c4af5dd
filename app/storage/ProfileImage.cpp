// profile.img: the text copy of an account's "profile.png" that travels to
// and from the web service. Saving turns the picture into escaped base64
// inside the stored JSON form; restoring turns it back into the picture,
// from that form or from the earlier one that held the bare text.
#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

constexpr const char* kText = "profile.img";
constexpr const char* kPicture = "profile.png";

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_save_image) {
    (void)other, (void)argc, (void)args;
    std::string picture, path;
    if (!AccountFilePath(self, kPicture, &picture) || !AccountFilePath(self, kText, &path)) return result;
    if (!Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(picture)}))) return result;
    const ZVRValue map = Call(g_Func_ds_map_create, {});
    Call(g_Func_ds_map_add_list, {map, Text("sync_time"), NewList({RunScript(ktl_Script_sc_time_now_utc, self)})});
    const std::string data = TextOf(RunScript(ktl_Script_sc_file_to_string, self, {Text(picture)}));
    Call(g_Func_ds_map_add_list, {map, Text("main"), NewList({Text(tovarin::sync::SafeForServer(data))})});
    const std::string text = EncodeJson(map);
    DestroyMap(map);
    if (WriteStoredFile(self, path, text, "failed image save event")) UploadAccountFile(self, kText);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_save_image)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_image) {
    (void)other;
    // One argument names the row; any other count means the signed-in row.
    double row = 0;
    if (argc == 1 && !NumberOf(Argument(argc, args, 0), &row)) return result;
    const ZVRValue accounts = Global("accounts"_held);
    if (row < 0 || row >= Length(accounts) || row != double(int(row))) return result;
    const ZVRValue name = AccountField(int(row), 3);
    const std::string folder = TextOf(name);
    const std::string path = folder + Slash() + kText, picture = folder + Slash() + kPicture;
    if (folder.empty() || !StaysInside(path)) {
        RunScript(ktl_Script_sc_corrupt, self, {Text("refused path " + path)});
        return result;
    }
    std::string line;
    if (!ReadStoredFile(path, &line)) return result;
    const ZVRValue map = DecodeJson(line);
    if (Number(map, -1) == -1) return result;
    std::string data = line;
    if (MemberIsList(map, "main")) data = TextOf(ListItem(Member(map, "main"), 0));
    RunScript(ktl_Script_sc_string_to_file, self, {Text(tovarin::sync::SafeForServerReverse(data)), Text(picture)});
    DestroyMap(map);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_image)
