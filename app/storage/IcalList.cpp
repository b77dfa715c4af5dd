// icals.info: the imported calendars of the account, by `unique_id` in the
// order of `google_id`, so that a load can make their records again before
// their ".ics" files are read.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountJson.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

// The size test comes first because the subtraction is unsigned: for the name "a" and the end
// ".ics" it would wrap round, and compare would throw for a position past the text. The match is
// case-sensitive.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_save_icals) {
    (void)other, (void)argc, (void)args;
    StoredDocument file(self);
    const ZVRValue calendars = Global("google_id"_held);
    // Without an array the file is still written, but has no "icals" member; a later load then
    // leaves `google_id` alone. An empty array writes an empty list, which the load turns into 0.
    if (KIND_OF(&calendars) == KIND_ARRAY) {
        const ZVRValue list = NewList();
        for (int i = 0; i < Length(calendars); ++i)
            Call(g_Func_ds_list_add, {list, InstanceVariable(Element(calendars, i), "unique_id")});
        file.AddList("icals", list);
    }
    std::string path;
    // A refused path or a failed write ends the script here, so in that case no calendar file is
    // uploaded either.
    if (!AccountFilePath(self, "icals.info", &path) ||
        !WriteStoredFile(self, path, file.Encode(), "failed ical save event"))
        return result;
    UploadAccountFile(self, "icals.info");
    const std::string folder = TextOf(AccountField(0, 3)) + Slash();

    // Every calendar file of the folder goes along, listed or not.
    for (std::string name = TextOf(RunScript(ktl_Script_sc_file_find_first, self, {Text(folder), Num(0)}));
         !name.empty(); name = TextOf(RunScript(ktl_Script_sc_file_find_next, self))) {
        // The search looks at names in the folder, so the existence test needs folder plus name,
        // while the upload takes the name alone.
        if (EndsWith(name, ".ics") && Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(folder + name)})))
            UploadAccountFile(self, name);
    }
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_save_icals)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_icals) {
    (void)other, (void)argc, (void)args;
    std::string path;
    // No file is an ordinary case and passes silently; a file that exists but cannot be decoded is
    // reported as corrupt below.
    if (!AccountFilePath(self, "icals.info", &path) ||
        !Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)})))
        return result;
    const ZVRValue map = ReadStoredMap(path);
    if (Number(map, -1) == -1) {
        RunScript(ktl_Script_sc_corrupt, self, {Text("failed ical load event")});
        return result;
    }
    const ZVRValue icals = MemberList(map, "icals");
    if (Present(icals)) {
        // No entry leaves the account without imported calendars (0).
        const int count = ListLength(icals);
        // Starting from an empty array matters for the appending below, which uses the present
        // length as the next index.
        ZVRValue calendars = count > 0 ? Array({}) : ZVRValue{0.0};
        for (int i = 0; i < count; ++i) {
            const ZVRValue record =
                Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_10"), Num(kObjectCalendar)}, self);
            // Records join the array in the order of the stored list, so a save followed by a load
            // keeps the order of `google_id`. The entry refers to the instance, so the variables
            // set after this line are seen through the array too.
            SetElement(calendars, Length(calendars), record);
            SetInstanceVariable(record, "unique_id", ListItem(icals, i));
            SetInstanceVariable(record, "google", ZVRValue::Bool(true));
        }
        SetGlobal("google_id", calendars);
    }
    // Freed only after the ids have been read out of its list; the nested list goes with the map.
    Call(g_Func_ds_map_destroy, {map});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_icals)
