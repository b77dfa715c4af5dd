// A course's recurring-assignment pattern: `<unique_id>.ag` beside the
// course file, or, between tab switches of the course editor, the same JSON
// text held in the controller's `loaded_assignment_generator`. Texts of the
// pattern are escaped for the web service when stored.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountJson.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

// Save and load both walk a row by these two numbers: values 0 to 2 are texts and are escaped,
// values 3 and 4 pass through unchanged. A change here must suit files already stored, since the
// values are known only by position.
constexpr int kRowValues = 5;
constexpr int kTexts = 3;  // name pattern, description, task text

// Asks for instance number 0 of the object. The result may name no instance, so the load tests it
// with InstanceOf before it writes to it.
ZVRValue First(int object) { return Call(g_Func_instance_find, {Num(object), Num(0)}); }

// The course's file name.
std::string FileName(const ZVRValue& controller) {
    // An id held as a string is taken as it is; any other kind goes through the runtime's string
    // function first. Both scripts build the name here, so they agree on the file.
    const ZVRValue id = InstanceVariable(InstanceVariable(controller, "course_id"), "unique_id");
    return (KIND_OF(&id) == KIND_STRING ? TextOf(id) : TextOf(Call(g_Func_string, {id}))) + ".ag";
}

// The event runs with the given instance as its self, not the calling script's. A value that names
// no instance is passed over silently.
void RunUserEvent(const ZVRValue& instance, int number) {
    if (CInstance* target = InstanceOf(instance)) Call(g_Func_event_user, {Num(number)}, target);
}

}  // namespace

// Collects the pattern from the generator and preview instances into one document with the members
// "tiers", "indent" and "sizes". Argument 0 only chooses where the encoded text goes: true writes
// and uploads the course's file, false leaves it on the controller.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_save_assignment_generator) {
    (void)other;
    const bool write = Truthy(Argument(argc, args, 0));
    const ZVRValue controller = First(kObjectPersistent);
    const ZVRValue generator = First(kObjectGenerator), preview = First(kObjectGeneratorPreview);

    StoredDocument file(self);
    const ZVRValue tiers = Call(g_Func_ds_map_create, {});
    // The map is handed to the document while still empty and filled afterwards through the same
    // handle, so the rows added below are part of what Encode later sees.
    file.AddMap("tiers", tiers);
    const ZVRValue rows = InstanceVariable(generator, "list_data");
    for (int k = 0; k < Length(rows); ++k) {
        const ZVRValue row = Element(rows, k);
        const ZVRValue list = NewList();
        for (int e = 0; e < kRowValues; ++e) {
            const ZVRValue value = Element(row, e);
            Call(g_Func_ds_list_add,
                 {list, e < kTexts ? RunScript(ktl_Script_sc_safe_for_server, self, {value}) : value});
        }
        // The row number is the key. The load asks for the same rows as "0", "1" and so on,
        // because keys of a JSON object are text.
        Call(g_Func_ds_map_add_list, {tiers, Num(k), list});
    }
    const ZVRValue indent = InstanceVariable(preview, "indent");
    const ZVRValue indentList = NewList();
    for (int k = 0; k < Length(indent); ++k) Call(g_Func_ds_list_add, {indentList, Element(indent, k)});
    file.AddList("indent", indentList);
    // The three numbers have no names in the file, only places: 0 is tiers, 1 is item_count, 2 is
    // collapse. The load reads them back by these indices, so a new value belongs at the end.
    file.AddList("sizes", {InstanceVariable(generator, "tiers"), InstanceVariable(preview, "item_count"),
                           InstanceVariable(preview, "collapse")});

    // The held text is the same encoding as the file's, which lets the load decode either one into
    // the same structure.
    if (!write) {
        SetInstanceVariable(controller, "loaded_assignment_generator", Text(file.Encode()));
        return result;
    }
    // A course id that would lead out of the account folder names no file.
    const std::string name = FileName(controller);
    std::string path;
    // The conditions run in order: a refused name stops before anything is written, and a failed
    // write stops before the upload, so the service is sent only a file that was just stored.
    if (AccountFilePath(self, name, &path) &&
        WriteStoredFile(self, path, file.Encode(), "failed assignment generator save event"))
        UploadAccountFile(self, name);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_save_assignment_generator)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_load_assignment_generator) {
    (void)other, (void)argc, (void)args;
    const ZVRValue controller = First(kObjectPersistent);
    const ZVRValue generator = First(kObjectGenerator), preview = First(kObjectGeneratorPreview);

    // Stays -1 when neither source gives a document; the test further down then returns with all
    // instances untouched.
    ZVRValue doc{-1.0};
    const ZVRValue held = InstanceVariable(controller, "loaded_assignment_generator");
    // Text held by the controller wins over the file, so edits kept between tabs are not replaced
    // by an older stored state. It is only read here and stays on the controller afterwards.
    if (KIND_OF(&held) == KIND_STRING && !TextOf(held).empty()) {
        doc = Call(g_Func_json_decode, {held});
    } else {
        std::string path;
        if (AccountFilePath(self, FileName(controller), &path) &&
            Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)})))
            doc = ReadStoredMap(path);
    }
    if (Number(doc, -1) == -1) return result;

    // Each of the three members is optional. One that is absent leaves its part of the instances
    // as it was, and the others are still applied.
    const ZVRValue tiers = MemberMap(doc, "tiers");
    if (Present(tiers) && InstanceOf(generator)) {
        // Starts from the rows the generator already has and overwrites them by index, so rows
        // beyond the stored count keep their contents.
        ZVRValue rows = InstanceVariable(generator, "list_data");
        if (KIND_OF(&rows) != KIND_ARRAY) rows = Array({});
        const int count = MapSize(tiers);
        for (int k = 0; k < count; ++k) {
            const ZVRValue stored = MemberList(tiers, std::to_string(k));
            if (!Present(stored)) continue;  // a gap in the numbering: that row stays
            // The present row is the base, too: only its first five values are replaced, and a row
            // that is not yet an array starts empty.
            ZVRValue row = Element(rows, k);
            if (KIND_OF(&row) != KIND_ARRAY) row = Array({});
            for (int e = 0; e < kRowValues; ++e) {
                const ZVRValue value = ListItem(stored, e);
                // Undoes the escaping for the same three leading texts that the save escaped.
                // Escaping one side only would show escape sequences in the editor or store raw
                // text.
                SetElement(row, e,
                           e < kTexts ? RunScript(ktl_Script_sc_safe_for_server_reverse, self, {value}) : value);
            }
            SetElement(rows, k, row);
        }
        SetInstanceVariable(generator, "list_data", rows);
    }
    const ZVRValue indent = MemberList(doc, "indent");
    if (Present(indent) && InstanceOf(preview)) {
        ZVRValue values = InstanceVariable(preview, "indent");
        if (KIND_OF(&values) != KIND_ARRAY) values = Array({});
        // Only as many entries as are stored get replaced. With two stored and five present,
        // entries 2 to 4 stay.
        for (int k = 0; k < ListLength(indent); ++k) SetElement(values, k, ListItem(indent, k));
        SetInstanceVariable(preview, "indent", values);
    }
    const ZVRValue sizes = MemberList(doc, "sizes");
    if (Present(sizes)) {
        const ZVRValue count = InstanceVariable(First(kObjectViewPicker), "assignment_count_id");
        // Whenever the load runs, the counter shows the loaded number: it
        // repaints its face only when asked to.
        if (InstanceOf(count)) {
            SetInstanceVariable(count, "number", ListItem(sizes, 1));
            SetInstanceVariable(count, "update", ZVRValue::Bool(true));
        }
        if (InstanceOf(preview)) SetInstanceVariable(preview, "collapse", ListItem(sizes, 2));
        if (InstanceOf(generator)) {
            // The tier count is set before the user event runs, so code in that event already
            // finds the loaded number. The preview below keeps the same order: values first, then
            // its event.
            SetInstanceVariable(generator, "tiers", ListItem(sizes, 0));
            RunUserEvent(generator, 1);
            SetInstanceVariable(generator, "update", ZVRValue::Bool(true));
        }
        if (InstanceOf(preview)) {
            SetInstanceVariable(preview, "tiers", ListItem(sizes, 0));
            SetInstanceVariable(preview, "item_count", ListItem(sizes, 1));
            RunUserEvent(preview, 0);
        }
    }
    // Reached by both sources, since each gives a map this script has to free. Destroying a
    // decoded map also frees the lists and maps nested in it, so nothing read from it may be used
    // after this.
    Call(g_Func_ds_map_destroy, {doc});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_load_assignment_generator)
