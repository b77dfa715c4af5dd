// The file operations that keep the file index in step with the disk, the
// searches of the index, stamp comparison, whole files as base64 text, and
// the report of damaged stored data.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"
#include "app/storage/IndexPaths.h"
#include "app/storage/StoredFiles.h"
#include "app/sync/SyncStamp.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/LoadSave.h"
#include "shared/TextCipher.h"

using namespace tovarin::rt;
using namespace tovarin::storage;
using tovarin::shared::decipher;

namespace {

std::string Arg(int argc, ZVRValue** args, int i) { return TextOf(Argument(argc, args, i)); }

bool Exists(const std::string& path) { return Truthy(Call(g_Func_file_exists, {Text(path)})); }

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A stored file's sync stamp: element 0 of its "sync_time". A text with no
// map or no "sync_time" keeps the stamp 0. A "sync_time" whose first element
// is not a number (an empty list, a text, NaN) makes the stamp not
// comparable: such a file is neither older nor newer than another, so the
// sync never replaces a local file it cannot date.
struct Stamp {
    double value = 0;
    bool comparable = true;
};

Stamp StampOf(const std::string& text) {
    Stamp stamp;
    const ZVRValue map = Call(g_Func_json_decode, {Text(text)});
    if (Number(map, -1) < 0) return stamp;
    const ZVRValue list = Call(g_Func_ds_map_find_value, {map, Text("sync_time")});
    if (KIND_OF(&list) != KIND_UNDEFINED) {
        // A number where the list belongs is no list to read: read as a
        // handle it would name whatever list has that number.
        ZVRValue first;
        if (MemberIsList(map, "sync_time")) first = Call(g_Func_ds_list_find_value, {list, ZVRValue{0.0}});
        stamp.comparable = NumberOf(first, &stamp.value) && stamp.value == stamp.value;
        if (!stamp.comparable) stamp.value = 0;
    }
    Call(g_Func_ds_map_destroy, {map});
    return stamp;
}

// Whether the save-area file holds exactly the buffer's used bytes.
bool SaveFileHolds(const std::string& path, const IBuffer* buffer) {
    if (!buffer) return false;
    uint32_t size = 0;
    uint8_t* held = LoadSave::ReadSaveFile(path, &size);
    if (!held) return false;
    const int used = buffer->UsedSize();
    const bool same =
        used >= 0 && size == uint32_t(used) && (used == 0 || std::memcmp(held, buffer->Data(), size) == 0);
    MemoryManager::Free(held);
    return same;
}

void FoundNames(const std::vector<std::string>& names) {
    ZVRValue found = Array({});
    for (size_t i = 0; i < names.size(); ++i) SetElement(found, int(i), Text(names[i]));
    SetGlobal("list_of_files_matching_search", found);
    SetGlobal("list_of_files_matching_search_index", ZVRValue{0.0});
}

ZVRValue SearchResult(int position) {
    const ZVRValue found = Global("list_of_files_matching_search"_held);
    if (position < 0 || position >= Length(found)) return Text("");
    return Element(found, position);
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_file_text_open_write) {
    (void)self, (void)other;
    const std::string path = Arg(argc, args, 0);
    const ZVRValue handle = Call(g_Func_file_text_open_write, {Text(path)});
    if (Number(handle, -1) != -1) AddToIndex(path);
    return Return(result, handle);
}
TOVARIN_GLOBAL_SCRIPT(sc_file_text_open_write)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_file_delete) {
    (void)self, (void)other;
    const std::string path = Arg(argc, args, 0);
    const bool deleted = Truthy(Call(g_Func_file_delete, {Text(path)}));
    if (deleted) RemoveFromIndex(path);
    return Return(result, ZVRValue::Bool(deleted));
}
TOVARIN_GLOBAL_SCRIPT(sc_file_delete)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_file_rename) {
    (void)self, (void)other;
    const std::string from = Arg(argc, args, 0), to = Arg(argc, args, 1);
    const bool renamed = Truthy(Call(g_Func_file_rename, {Text(from), Text(to)}));
    if (renamed) {
        RemoveFromIndex(from);
        AddToIndex(to);
    }
    return Return(result, ZVRValue::Bool(renamed));
}
TOVARIN_GLOBAL_SCRIPT(sc_file_rename)

// Only a copy that was made is indexed: an entry for a file that never came
// to be would stand for data the account does not have.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_file_copy) {
    (void)self, (void)other;
    const std::string to = Arg(argc, args, 1);
    const ZVRValue status = Call(g_Func_file_copy, {Text(Arg(argc, args, 0)), Text(to)});
    if (Number(status, -1) == 0) AddToIndex(to);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_file_copy)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_file_exists) {
    (void)self, (void)other;
    return Return(result, ZVRValue::Bool(Exists(Arg(argc, args, 0))));
}
TOVARIN_GLOBAL_SCRIPT(sc_file_exists)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_file_find_first) {
    (void)self, (void)other;
    const double attribute = Number(Argument(argc, args, 1), -1);
    const int kind = attribute == 0 || attribute == 16 ? int(attribute) : -1;
    const std::vector<std::string> names = IndexSearch(IndexEntries(), Arg(argc, args, 0), kind);
    FoundNames(names);
    return Return(result, SearchResult(0));
}
TOVARIN_GLOBAL_SCRIPT(sc_file_find_first)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_file_find_next) {
    (void)self, (void)other, (void)argc, (void)args;
    const double position = Number(Global("list_of_files_matching_search_index"_held), 0) + 1;
    SetGlobal("list_of_files_matching_search_index", ZVRValue{position});
    return Return(result, SearchResult(int(std::min(position, 1e9))));
}
TOVARIN_GLOBAL_SCRIPT(sc_file_find_next)

// 0: the first file is newer, 1: the second is, 2: neither. Stamps compare
// as numbers; a missing file, an undecodable text or a missing stamp counts
// as 0, and a stamp that is not a number compares with nothing.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_file_is_newer) {
    (void)self, (void)other;
    const std::string first = Arg(argc, args, 0), second = Arg(argc, args, 1);
    Stamp stamps[2];
    if (Exists(first) && Exists(second)) {
        const std::string paths[2] = {first, second};
        for (int i = 0; i < 2; ++i) {
            std::string text;
            if (!ReadFirstLine(paths[i], &text)) continue;
            if (EndsWith(first, "preferences.info")) text = decipher(tovarin::sync::SafeForServerReverse(text));
            stamps[i] = StampOf(text);
        }
    }
    double answer = 2;
    if (stamps[0].comparable && stamps[1].comparable)
        answer = stamps[0].value > stamps[1].value ? 0 : stamps[0].value < stamps[1].value ? 1 : 2;
    return Return(result, ZVRValue{answer});
}
TOVARIN_GLOBAL_SCRIPT(sc_file_is_newer)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_file_to_string) {
    (void)self, (void)other;
    const std::string path = Arg(argc, args, 0);
    if (path.empty() || !Exists(path)) return Return(result, Text(""));
    const ZVRValue buffer = Call(g_Func_buffer_load, {Text(path)});
    if (Number(buffer, -1) < 0) return Return(result, Text(""));
    Call(g_Func_buffer_seek, {buffer, ZVRValue{0.0}, ZVRValue{0.0}});
    const ZVRValue text =
        Call(g_Func_buffer_base64_encode, {buffer, ZVRValue{0.0}, Call(g_Func_buffer_get_size, {buffer})});
    Call(g_Func_buffer_delete, {buffer});
    return Return(result, text);
}
TOVARIN_GLOBAL_SCRIPT(sc_file_to_string)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_string_to_file) {
    (void)self, (void)other;
    const std::string text = Arg(argc, args, 0), path = Arg(argc, args, 1);
    if (text.empty() || path.empty()) return result;
    const ZVRValue buffer = Call(g_Func_buffer_base64_decode, {Text(text)});
    if (Number(buffer, -1) < 0) return result;
    // Past its first four characters a text that is not base64 still gets a
    // buffer, an empty one: it does not decode either, and saved it would
    // leave the file empty.
    if (Number(Call(g_Func_buffer_get_size, {buffer}), 0) <= 0) {
        Call(g_Func_buffer_delete, {buffer});
        return result;
    }
    // A file that already holds these bytes is left as it is: every start
    // writes each account's picture again from its text copy, and each
    // write is synced to the disk.
    if (!SaveFileHolds(path, GetIBuffer(int(Number(buffer))))) Call(g_Func_buffer_save, {buffer, Text(path)});
    AddToIndex(path);
    Call(g_Func_buffer_delete, {buffer});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_string_to_file)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_corrupt) {
    (void)other;
    RunScript(ktl_Script_sc_show_message, self, {Text("The calendar data is corrupt: " + Arg(argc, args, 0))});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_corrupt)
