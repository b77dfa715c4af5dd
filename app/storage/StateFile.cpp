// "state.info": what belongs to the machine (the window, the version that
// last ran, the run's identifier, the theme). Reading it is where an update
// is noticed: every stored file is then archived before the new version
// touches any of them.
#include "app/storage/StateFile.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"
#include "app/storage/StoredFiles.h"
#include "app/sync/SyncStamp.h"
#include "runtime/core/support/Console.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

constexpr const char* kStateFile = "state.info";
constexpr const char* kBackupName = "backup_of_everything";
constexpr const char* kNotePending = "update_note_pending";

bool Exists(const std::string& path) { return Truthy(Call(g_Func_file_exists, {Text(path)})); }

ZVRValue ListOf(std::initializer_list<ZVRValue> values) {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    for (const ZVRValue& v : values) Call(g_Func_ds_list_add, {list, v});
    return list;
}

bool Present(const ZVRValue& v) { return KIND_OF(&v) != KIND_UNDEFINED; }

// The key a text that is no JSON object decodes under; a stored state never has it.
constexpr const char* kNotAnObject = "default";

// Says on the console what of the stored state is not used: the file is
// written anew when the run ends, so this line is all that is left of it.
void LogDamaged(const std::string& what, const char* unused) {
    rel_csol.Output("%s is damaged (%s): %s, and it is written anew when the run ends\n", kStateFile, what.c_str(),
                    unused);
}
constexpr const char* kNothingApplied = "none of its settings are applied";

// Element 0 of the member's list; undefined when the member is not a list.
ZVRValue First(const ZVRValue& map, const char* key) {
    return MemberIsList(map, key) ? PlainItem(Member(map, key), 0) : ZVRValue{};
}

// The stored rectangle: x, y, width and height, all numbers.
bool Window(const ZVRValue& map, double (&rectangle)[4]) {
    if (!MemberIsList(map, "window")) return false;
    const ZVRValue list = Member(map, "window");
    for (int i = 0; i < 4; ++i)
        if (!NumberOf(PlainItem(list, i), &rectangle[i])) return false;
    return true;
}

// Archives every indexed file that exists, earlier backups aside, under
// the next free backup number.
void BackUpEverything() {
    std::vector<std::string> files;
    std::unordered_set<std::string> taken;  // a search of `files` per entry grew with the square of the index
    for (const std::string& path : IndexEntries()) {
        const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        if (name.find(kBackupName) == std::string::npos && !taken.count(path) && Exists(path)) {
            taken.insert(path);
            files.push_back(path);
        }
    }
    if (files.empty()) return;
    const ZVRValue zip = Call(g_Func_zip_create, {});
    for (const std::string& path : files) Call(g_Func_zip_add_file, {zip, Text(path), Text(path)});
    int n = 0;
    while (Exists(std::string(kBackupName) + "_" + std::to_string(n) + ".zip")) ++n;
    const std::string archive = std::string(kBackupName) + "_" + std::to_string(n) + ".zip";
    Call(g_Func_zip_save, {zip, Text(archive)});
    AddToIndex(archive);
}

void CreateUpdateNote(CInstance* self) {
    const ZVRValue note =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_11"), Num(kObjectWindowStatement)}, self);
    SetInstanceVariable(note, "title", Text("Tovarin has updated!"));
    SetInstanceVariable(note, "text",
                        Text(tovarin::sync::SafeForServerReverse(TextOf(Global("version_changes"_held)))));
}

// The note is shown by the controller's next Room Start outside the start
// room (see StateFile.h); without a controller to keep it, it is made now.
void ShowUpdateNote(CInstance* self) {
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!controller) {
        CreateUpdateNote(self);
        return;
    }
    Set(controller, kNotePending, ZVRValue::Bool(true));
}

}  // namespace

namespace tovarin::storage {

void ShowPendingUpdateNote(CInstance* controller) {
    if (!controller || !Truthy(InstanceVariable(Me(controller), kNotePending))) return;
    if (Number(BuiltinVariable("room"_held), -1) == Number(BuiltinVariable("room_first"_held), -1)) return;
    Set(controller, kNotePending, ZVRValue::Bool(false));
    CreateUpdateNote(controller);
}

}  // namespace tovarin::storage

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_save_state) {
    (void)other, (void)argc, (void)args;
    const ZVRValue map = Call(g_Func_ds_map_create, {});
    Call(g_Func_ds_map_add_list, {map, Text("window"),
                                  ListOf({Call(g_Func_window_get_x, {}), Call(g_Func_window_get_y, {}),
                                          Call(g_Func_window_get_width, {}), Call(g_Func_window_get_height, {})})});
    Call(g_Func_ds_map_add_list, {map, Text("version"), ListOf({Global("version"_held)})});
    Call(g_Func_ds_map_add_list, {map, Text("sync_id"), ListOf({Global("sync_id"_held)})});
    Call(g_Func_ds_map_add_list, {map, Text("color"), ListOf({Global("dark_mode"_held)})});
    const std::string text = TextOf(Call(g_Func_json_encode, {map}));
    Call(g_Func_ds_map_destroy, {map});
    if (StoreText(kStateFile, text))
        AddToIndex(kStateFile);
    else
        RunScript(ktl_Script_sc_corrupt, self, {Text("failed settings save event")});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_save_state)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_state) {
    (void)other, (void)argc, (void)args;
    // Read once at start, before anything is saved: a save that a kill cut
    // short left its pieces beside the file, and nothing else removes them.
    RemoveStoreLeftovers(kStateFile);
    RemoveStoreLeftovers(kIndexFile);
    std::string text;
    if (!Exists(kStateFile) || !ReadFirstLine(kStateFile, &text)) return result;
    const ZVRValue map = Call(g_Func_json_decode, {Text(text)});
    if (Number(map, -1) < 0) {
        LogDamaged("it is not JSON", kNothingApplied);
        RunScript(ktl_Script_sc_corrupt, self, {Text("failed settings load event")});
        return result;
    }
    if (Truthy(Call(g_Func_ds_map_exists, {map, Text(kNotAnObject)}))) {
        LogDamaged("it is not a JSON object", kNothingApplied);
        Call(g_Func_ds_map_destroy, {map});
        return result;
    }
    // A member that is not a list, or lacks what it should hold, is left
    // alone like a missing one: a damaged file never reaches the window or
    // the theme with values they cannot take.
    std::vector<std::string> refused;
    auto check = [&](const char* key, bool usable) {
        if (!usable && Truthy(Call(g_Func_ds_map_exists, {map, Text(key)}))) refused.push_back(key);
    };
    double rectangle[4];
    check("window", Window(map, rectangle));
    check("version", Present(First(map, "version")));
    check("sync_id", Present(First(map, "sync_id")));
    double stored = 0;
    check("color", NumberOf(First(map, "color"), &stored));
    if (!refused.empty()) {
        std::string names;
        for (const std::string& key : refused) names += (names.empty() ? "\"" : ", \"") + key + "\"";
        LogDamaged(names + (refused.size() == 1 ? " is" : " are") + " not of the stored form",
                   "those settings are not applied");
    }
    if (Window(map, rectangle)) {
        Call(g_Func_window_set_rectangle, {Num(rectangle[0]), Num(rectangle[1]), Num(rectangle[2]), Num(rectangle[3])});
        // Keep the title bar reachable.
        const double x = Number(Call(g_Func_window_get_x, {})), y = Number(Call(g_Func_window_get_y, {}));
        Call(g_Func_window_set_position, {Num(std::max(x, 0.0)), Num(std::max(y, 20.0))});
    }
    const ZVRValue version = First(map, "version");
    if (Present(version) && Number(version, -1) != Number(Global("version"_held))) {
        BackUpEverything();
        ShowUpdateNote(self);
    }
    const ZVRValue syncId = First(map, "sync_id");
    if (Present(syncId)) SetGlobal("sync_id", syncId);
    double dark = 0;
    if (NumberOf(First(map, "color"), &dark)) {
        const bool before = Truthy(Global("dark_mode"_held));
        SetGlobal("dark_mode", First(map, "color"));
        RunScript(ktl_Script_sc_dark_mode, self);
        if (Truthy(Global("dark_mode"_held)) != before) Call(g_Func_room_restart, {}, self);
    }
    Call(g_Func_ds_map_destroy, {map});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_state)
