// The teacher's copies of the students' files: with a network the service
// is asked for them (its "DOWNLOAD_STUDENT_FILES:" reply fetches them and
// makes the records); without, the records are rebuilt from the teacher's
// "ss.info" and each student's "account.info" on disk. One record per
// student: a rebuild adds none for a student that has one. A student's
// newer "account.info" put in place names the record, its sidebar row and
// the teacher's "ss.info" with the display name the student chose.
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/storage/AccountFileKit.h"
#include "app/sync/ServerReplies.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;

namespace {

constexpr double kMissing = -1;

std::string Slash() {
    const std::string slash = TextOf(Global("slash"_held));
    return slash.empty() ? "/" : slash;
}

// The decoded map of a stored file's first line, or -1.
ZVRValue DecodeFile(CInstance* self, const std::string& path) {
    if (!Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)}))) return Num(kMissing);
    const ZVRValue handle = Call(g_Func_file_text_open_read, {Text(path)});
    if (Number(handle, -1) < 0) return Num(kMissing);
    const ZVRValue line = Call(g_Func_file_text_read_string, {handle});
    Call(g_Func_file_text_close, {handle});
    return Call(g_Func_json_decode, {line});
}

// A member that is a list of the decoded file, else undefined: the files
// come from the students' accounts and the service, and a number where a
// list belongs would name some unrelated list.
ZVRValue Member(const ZVRValue& map, const char* name) {
    return tovarin::storage::MemberIsList(map, name) ? Call(g_Func_ds_map_find_value, {map, Text(name)}) : ZVRValue{};
}
bool Present(const ZVRValue& value) { return KIND_OF(&value) != KIND_UNDEFINED; }
ZVRValue Item(const ZVRValue& list, int i) { return Call(g_Func_ds_list_find_value, {list, Num(i)}); }
std::string Unescaped(const ZVRValue& value) {
    return tovarin::sync::SafeForServerReverse(tovarin::sync::RequestText(value));
}

bool HasRecord(const std::string& username) {
    bool found = false;
    ForEachInstance(kObjectStudent, [&](const ZVRValue& student) {
        found |= tovarin::sync::RequestText(InstanceVariable(student, "username")) == username;
    });
    return found;
}

// The password of a student's "account.info" as the account file's reader
// takes it (unescaped, deciphered, its escapes for the cipher undone), or "".
std::string StoredPassword(CInstance* self, const std::string& username) {
    if (!tovarin::sync::BareFileName(username)) return "";
    const ZVRValue map = DecodeFile(self, username + Slash() + "account.info");
    if (Number(map, -1) < 0) return "";
    std::string password;
    const ZVRValue main = Member(map, "main");
    if (Present(main))
        password = tovarin::storage::UnescapeFromCipher(
            TextOf(RunScript(ktl_Script_sc_decipher, self, {Text(Unescaped(Item(main, 4)))})));
    Call(g_Func_ds_map_destroy, {map});
    return password;
}

void RebuildFromDisk(CInstance* self, const std::string& teacher) {
    const ZVRValue map = DecodeFile(self, teacher + Slash() + "ss.info");
    if (Number(map, -1) < 0) return;
    const ZVRValue names = Member(map, "name"), colors = Member(map, "colors"), order = Member(map, "order");
    const int count = Present(order) ? int(Number(Call(g_Func_ds_list_size, {order}), 0)) : 0;
    for (int i = 0; i < count; ++i) {
        const std::string username = Unescaped(Item(order, i));
        if (HasRecord(username)) continue;
        const ZVRValue student =
            Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_9"), Num(kObjectStudent)}, self);
        // Lists shorter than "order", or an element of the wrong kind (a
        // damaged file), leave the record's defaults: no colour that is no
        // number, no name "undefined".
        const ZVRValue colour = Present(colors) ? Item(colors, i) : ZVRValue{};
        double rgb = 0;
        if (KIND_OF(&colour) != KIND_STRING && KIND_OF(&colour) != KIND_BOOL && NumberOf(colour, &rgb))
            SetInstanceVariable(student, "color", Num(rgb));
        const ZVRValue shown = Present(names) ? Item(names, i) : ZVRValue{};
        std::string name = Present(shown) ? Unescaped(shown) : "";
        SetInstanceVariable(student, "username", Text(username));
        SetInstanceVariable(student, "password", Text(StoredPassword(self, username)));
        if (name.empty()) {
            const size_t hash = username.find('#');
            name = hash == std::string::npos ? username : username.substr(hash + 1);
        }
        SetInstanceVariable(student, "name", Text(name));
    }
    Call(g_Func_ds_map_destroy, {map});
}

}  // namespace

namespace tovarin::sync {

void TakeStudentDisplayName(CInstance* controller, const std::string& path) {
    const std::string slash = Slash();
    const size_t cut = path.find(slash);
    if (cut == std::string::npos || path.substr(cut) != slash + "account.info") return;
    const std::string username = path.substr(0, cut);
    if (!HasRecord(username)) return;
    const ZVRValue map = DecodeFile(controller, path);
    if (Number(map, -1) < 0) return;
    const ZVRValue main = Member(map, "main");
    // Only a plain value names the student: past the end of a short "main" the
    // read is undefined, and a nested list or map would give its handle.
    const ZVRValue shown = Present(main) ? tovarin::storage::PlainItem(main, 1) : ZVRValue{};
    const std::string name = Present(shown) ? Unescaped(shown) : "";
    Call(g_Func_ds_map_destroy, {map});
    if (name.empty()) return;
    std::vector<ZVRValue> records;
    ForEachInstance(kObjectStudent, [&](const ZVRValue& student) {
        if (tovarin::sync::RequestText(InstanceVariable(student, "username")) != username) return;
        SetInstanceVariable(student, "name", Text(name));
        records.push_back(student);
    });
    ForEachInstance(kObjectSidebar, [&](const ZVRValue& sidebar) {
        ZVRValue list = InstanceVariable(sidebar, "list");
        bool renamed = false;
        for (int i = 0; i < Length(list); ++i) {
            ZVRValue row = Element(list, i);
            const ZVRValue record = Element(row, 2);
            for (const ZVRValue& r : records) {
                if (KIND_OF(&row) != KIND_ARRAY || Number(record, -1) != Number(r, -2)) continue;
                SetElement(row, 0, Text(name));
                SetElement(list, i, row);
                renamed = true;
            }
        }
        if (!renamed) return;
        SetInstanceVariable(sidebar, "list", list);
        SetInstanceVariable(sidebar, "update", ZVRValue::Bool(true));
        // The teacher's sidebar file names the students when they are next
        // listed: it keeps the new name (it is the students' file only in
        // the dashboard).
        if (Number(BuiltinVariable("room"_held), -1) == kRoomDashboard)
            if (CInstance* target = InstanceOf(sidebar)) RunScript(ktl_Script_sc_save_ccs, target);
    });
}

}  // namespace tovarin::sync

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_download_dashboard) {
    (void)other, (void)argc, (void)args;
    // Without a signed-in account there is no teacher to ask for.
    if (Length(Global("accounts"_held)) < 1) return result;
    const ZVRValue row = Element(Global("accounts"_held), 0);
    const std::string teacher = tovarin::sync::RequestText(Element(row, 3));
    if (Truthy(Call(g_Func_os_is_network_connected, {}, self))) {
        Call(g_Func_http_post_string,
             {Text(tovarin::core::ServiceAddress() + "/php/students.php?"),
              Text("action=download_student_files&account=" + teacher + "(" +
                   tovarin::sync::RequestText(Element(row, 4)) + ")&key=" + tovarin::core::ServiceAccessKey())},
             self);
        return result;
    }
    if (!teacher.empty() && tovarin::sync::BareFileName(teacher)) RebuildFromDisk(self, teacher);
    ForEachInstance(kObjectSidebar, [&](const ZVRValue& sidebar) {
        if (CInstance* target = InstanceOf(sidebar)) Call(g_Func_event_user, {Num(1)}, target);
    });
    RunScript(ktl_Script_sc_done_downloading, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_download_dashboard)
