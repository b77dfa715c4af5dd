// The signed-in account as a zip archive: its data files under their bare
// names, written on the user's choice or as the backup an import makes
// first; and the import of such an archive into the signed-in account.
//
// An import is outside input, so it keeps these rules: the archive is
// unpacked into a "temp" emptied before and after; only bare names of the
// six data kinds are copied, never "delete.info" (which marks a folder for
// removal); the account file keeps the signed-in account's name, password
// and type (only the display name and picture flag come from the archive);
// and nothing is copied before the backup archive has been written whole,
// which the controller's save-load event reports. A backup that fails stops
// the import with a statement and nothing copied.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"
#include "app/storage/AccountJson.h"
#include "app/storage/IndexPaths.h"
#include "app/storage/StoredFiles.h"
#include "app/sync/ServerReplies.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/Exception.h"
#include "runtime/data/LoadSave.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

constexpr const char* kTemp = "temp";
constexpr const char* kAccountFile = "account.info";
constexpr const char* kMarkerFile = "delete.info";
constexpr const char* kZipFilter = "Zip|*.zip";
constexpr const char* kImportTitle = "Import account";
constexpr const char* kRefusal = "The account could not be imported ";
constexpr const char* kBackupFailed = "The account could not be imported because the backup could not be written.";
constexpr const char* kExtensions[] = {".info", ".events", ".course", ".ag", ".img", ".ics"};
constexpr int kObjectsOfAnAccount[] = {kObjectPersistentEvents, kObjectCalendar, kObjectCourse, kObjectStudent};
// The account file's elements an archive may set: the picture flag and
// the display name.
constexpr int kPictureElement = 0, kDisplayNameElement = 1;
constexpr int kAccountElements = 6;
constexpr double kNoSave = -1;
constexpr int kStatusDone = 0;

// The import waiting for its backup: the save's id and the account.
constexpr const char* kPendingSave = "account_import_backup_id";
constexpr const char* kPendingAccount = "account_import_account";

// "." and what follows the last "." of the name; for a name without one,
// "." and the whole name (a file named just "course" or "info" is carried).
std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? "." + name : name.substr(dot);
}

bool DataKind(const std::string& name) {
    const std::string extension = Extension(name);
    return std::find(std::begin(kExtensions), std::end(kExtensions), extension) != std::end(kExtensions);
}

bool InCalendarRoom(CInstance* self) {
    const double room = Number(BuiltinVariable("room"_held, self), -1);
    return room == kRoomDays || room == kRoomMonth || room == kRoomYear || room == kRoomDashboard;
}

std::string SignedInAccount() {
    const ZVRValue name = AccountField(0, 3);
    return IsText(name) ? TextOf(name) : std::string();
}

// "Tovarin_" + month + "_" + year + "_" + the display name with its first
// blank as "_".
std::string DefaultName(CInstance* self) {
    const ZVRValue now = Call(g_Func_date_current_datetime, {}, self);
    const int month = int(Number(Call(g_Func_date_get_month, {now}, self)));
    const std::string year = TextOf(Call(g_Func_string, {Call(g_Func_date_get_year, {now}, self)}, self));
    std::string display = TextOf(AccountField(0, 1));
    const size_t blank = display.find(' ');
    if (blank != std::string::npos) display[blank] = '_';
    return "Tovarin_" + TextOf(Element(Global("month_3"_held), month - 1)) + "_" + year + "_" + display;
}

enum class Archive { kNothingToCarry, kStarted, kNotWritten };

// Builds the account's archive and starts its save at the path (with no
// path: at the one the user chooses). The save's id when one started.
Archive WriteArchive(CInstance* self, const std::string* path, double* saveId) {
    *saveId = kNoSave;
    // What is on screen goes into the archive: the sidebar's file too, which
    // a course or calendar made in this session is not yet in.
    if (InCalendarRoom(self)) {
        RunScript(ktl_Script_sc_save_calendars, self);
        RunScript(ktl_Script_sc_save_courses, self);
        RunScript(ktl_Script_sc_save_ccs, self);
        RunScript(ktl_Script_sc_save_view, self);
    }
    const std::string folder = SignedInAccount();
    const std::string slash = Slash();
    if (folder.empty() || !StaysInside(folder)) return Archive::kNothingToCarry;
    ZVRValue zip{-1.0};
    bool made = false;
    for (std::string name = TextOf(RunScript(ktl_Script_sc_file_find_first, self, {Text(folder + slash), Num(0)}));
         !name.empty(); name = TextOf(RunScript(ktl_Script_sc_file_find_next, self))) {
        const std::string source = folder + slash + name;
        if (!DataKind(name) || !Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(source)}))) continue;
        if (!made) zip = Call(g_Func_zip_create, {}, self), made = true;
        Call(g_Func_zip_add_file, {zip, Text(name), Text(source)}, self);
    }
    if (!made) return Archive::kNothingToCarry;
    std::string target;
    if (path) {
        target = *path + ".zip";
    } else {
        target = TextOf(Call(g_Func_get_save_filename, {Text(kZipFilter), Text(DefaultName(self))}, self));
        if (target.empty() || target.find(slash) == std::string::npos) return Archive::kNotWritten;
    }
    *saveId = Number(Call(g_Func_zip_save, {zip, Text(target)}, self), kNoSave);
    return *saveId < 0 ? Archive::kNotWritten : Archive::kStarted;
}

// "temp" emptied on disk and in the index: its entries leave the index in
// one pass (an entry that climbs out of it is not its own and stays), then
// the folder goes from the disk with whatever the unpacking left.
void EmptyTemp(CInstance* self) {
    const std::string prefix = std::string(kTemp) + "/";
    std::vector<std::string> entries = IndexEntries();
    const auto inTemp = [&](const std::string& entry) {
        return entry.compare(0, prefix.size(), prefix) == 0 && StaysInside(entry);
    };
    const auto kept = std::remove_if(entries.begin(), entries.end(), inTemp);
    if (kept != entries.end()) {
        entries.erase(kept, entries.end());
        SetIndex(entries);
    }
    Call(g_Func_directory_destroy, {Text(kTemp)}, self);
}

// The regular files the unpacking put directly into "temp", by name.
std::vector<std::string> UnpackedNames() {
    std::vector<std::string> names;
    std::error_code error;
    const std::string folder = LoadSave::_GetSaveFileName(std::string(kTemp));
    if (folder.empty()) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const auto status = entry.symlink_status(error);
        if (!error && std::filesystem::is_regular_file(status)) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The signed-in account's file with the archive's picture flag and display
// name, and a fresh stamp; every other element stays the account's own.
void MergeAccountFile(CInstance* self, const std::string& folder, const std::string& fromArchive) {
    const std::string own = folder + Slash() + kAccountFile;
    const ZVRValue ownMap = ReadStoredMap(own);
    const ZVRValue archiveMap = ReadStoredMap(fromArchive);
    const bool readable = Number(ownMap, -1) != -1 && Number(archiveMap, -1) != -1 && MemberIsList(ownMap, "main") &&
                          MemberIsList(archiveMap, "main") && ListSize(Member(ownMap, "main")) >= kAccountElements;
    if (readable) {
        const ZVRValue ownMain = Member(ownMap, "main"), archiveMain = Member(archiveMap, "main");
        ZVRValue elements[kAccountElements];
        for (int k = 0; k < kAccountElements; ++k) elements[k] = ListItem(ownMain, k);
        // Only values of the elements' own kinds: a flag (no nested list),
        // and a text.
        const ZVRValue picture = ListItem(archiveMain, kPictureElement);
        const ZVRValue display = ListItem(archiveMain, kDisplayNameElement);
        double flag = 0;
        if (!ItemIsList(archiveMain, kPictureElement) && !IsText(picture) && NumberOf(picture, &flag))
            elements[kPictureElement] = picture;
        if (IsText(display)) elements[kDisplayNameElement] = display;
        StoredDocument document(self);
        document.AddList("main", {elements[0], elements[1], elements[2], elements[3], elements[4], elements[5]});
        WriteStoredFile(self, own, document.Encode(), "failed account import event");
    }
    if (Number(ownMap, -1) != -1) DestroyMap(ownMap);
    if (Number(archiveMap, -1) != -1) DestroyMap(archiveMap);
}

// Each file is copied as it is and then given a fresh stamp in the account's
// folder (files that carry one); the temp copies never enter the index, and
// the copies that were not rewritten are indexed together at the end.
void CopyUnpackedFiles(CInstance* self, const std::string& folder) {
    const std::string slash = Slash();
    std::vector<std::string> copied;
    for (const std::string& name : UnpackedNames()) {
        if (!DataKind(name) || name == kMarkerFile || !StaysInside(name) || name.find('/') != std::string::npos)
            continue;
        const std::string from = std::string(kTemp) + slash + name;
        if (!Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(from)}))) continue;
        if (name == kAccountFile) {
            MergeAccountFile(self, folder, from);
            continue;
        }
        const std::string to = folder + slash + name;
        if (Number(Call(g_Func_file_copy, {Text(from), Text(to)}, self), -1) != 0) continue;
        RunScript(ktl_Script_sc_update_sync_time, self, {Text(to)});
        copied.push_back(to);
    }
    std::vector<std::string> entries = IndexEntries();
    bool added = false;
    for (const std::string& path : copied) added |= IndexAdd(entries, path);
    if (added) SetIndex(entries);
}

void Refuse(CInstance* self, const std::string& text) {
    EmptyTemp(self);
    tovarin::sync::ShowStatement(self, kImportTitle, text);
}

// The backup is whole: the archive's files join the account, which is closed
// and signed in again from the login room.
void FinishImport(CInstance* self, const std::string& folder) {
    // One index write for the whole batch of copies and removals.
    HoldIndexWrites();
    CopyUnpackedFiles(self, folder);
    EmptyTemp(self);
    ReleaseIndexWrites();
    SetGlobal("accounts", Array({}));
    for (const int object : kObjectsOfAnAccount) Call(g_Func_instance_destroy, {Num(object)}, self);
    RunScript(ktl_Script_sc_load_accounts_from_file, self);
    Call(g_Func_room_goto, {Num(kRoomLogin)}, self);
}

bool ImportPending() { return GlobalExists(kPendingSave) && Number(Global(kPendingSave), kNoSave) >= 0; }

void ClearPending() { SetGlobal(kPendingSave, Num(kNoSave)); }

void ImportArchive(CInstance* self) {
    // One import at a time: a second one would unpack over the first's files.
    if (ImportPending()) return;
    const std::string archive = TextOf(Call(g_Func_get_open_filename, {Text(kZipFilter), Text("")}, self));
    if (archive.empty() || archive.find(Slash()) == std::string::npos) return;
    const std::string folder = SignedInAccount();
    if (folder.empty() || !StaysInside(folder)) return;
    // Files an earlier import left must not mix into this one.
    EmptyTemp(self);
    Call(g_Func_directory_create, {Text(kTemp)}, self);
    Call(g_Func_zip_unzip, {Text(archive), Text(kTemp)}, self);

    const std::string type = TextOf(RunScript(ktl_Script_sc_account_type, self, {Text(kTemp)}));
    double field = 1;
    const bool student = !NumberOf(AccountField(0, 2), &field) || field != 0;
    if (type == "teacher" && student) {
        Refuse(self, std::string(kRefusal) + "because you are trying to import a teacher account");
        return;
    }
    if (type == "student" && !student) {
        Refuse(self, std::string(kRefusal) + "because you are trying to import a student account");
        return;
    }
    if (type != "teacher" && type != "student") {
        Refuse(self, std::string(kRefusal) + "for some unknown reason.");
        return;
    }

    double saveId = kNoSave;
    const std::string backup = "backup_" + folder;
    Archive written = Archive::kNotWritten;
    const int32_t depth = g_ContextStackTop;
    const std::vector<ZVObjectBase*> entries(g_ContextStack, g_ContextStack + (depth > 0 ? depth : 0));
    try {
        written = WriteArchive(self, &backup, &saveId);
    } catch (const ZVKTLException&) {
        for (size_t i = 0; i < entries.size(); ++i) g_ContextStack[i] = entries[i];
        g_ContextStackTop = depth;
        written = Archive::kNotWritten;
    }
    if (written == Archive::kNotWritten) {
        Refuse(self, kBackupFailed);
    } else if (written == Archive::kNothingToCarry) {
        // An account with nothing to carry has nothing to lose either.
        FinishImport(self, folder);
    } else {
        SetGlobal(kPendingSave, Num(saveId));
        SetGlobal(kPendingAccount, Text(folder));
    }
}

}  // namespace

// No argument: the user chooses where the archive goes. One argument: a path
// without its ".zip", no panel. The save runs in the background.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_zip_account) {
    (void)other;
    double saveId = kNoSave;
    if (argc >= 1) {
        const std::string path = TextOf(Argument(argc, args, 0));
        WriteArchive(self, &path, &saveId);
    } else {
        WriteArchive(self, nullptr, &saveId);
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_zip_account)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_unzip_account) {
    (void)other, (void)argc, (void)args;
    ImportArchive(self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_unzip_account)

// The save-load event: the import waiting for this save goes on when the
// backup was written, else it stops with nothing copied.
ZVRValue& ktl_Object_ob_persistent_Other_72(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    if (!ImportPending()) return result;
    const ZVRValue load = BuiltinVariable("async_load"_held, self);
    const double id = Number(Call(g_Func_ds_map_find_value, {load, Text("id")}, self), kNoSave);
    if (id != Number(Global(kPendingSave), kNoSave)) return result;
    ClearPending();
    const double status = Number(Call(g_Func_ds_map_find_value, {load, Text("status")}, self), -1);
    const std::string folder = TextOf(Global(kPendingAccount));
    if (status != kStatusDone)
        Refuse(self, kBackupFailed);
    else if (folder != SignedInAccount())
        // The signed-in account changed while the backup was written: the
        // archive was checked against another account, so it is dropped.
        EmptyTemp(self);
    else
        FinishImport(self, folder);
    return result;
}
