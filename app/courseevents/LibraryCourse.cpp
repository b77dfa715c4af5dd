// Two course actions of the course room: importing the course shown in the
// library preview into the open course (its items, name, description and
// generator text, counted once more at the library), and deleting the
// open course (on the web service, from the dashboard's course list file,
// and its local files), after which the saved calendar view is entered.
//
// Invariants: an import writes only the controller's editing copy (never
// a file) and leaves the course's dates and settings as they were; a
// deletion always asks the service to remove both of the course's files,
// whether or not the list file exists, so a deleted course cannot come
// back at the next sign-in.
#include <cstdlib>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/storage/AccountFileKit.h"

using namespace tovarin::rt;
using namespace tovarin::storage;

namespace {

constexpr double kPageEdit = 0;
// The tab bar's user event that builds the page of `selection`.
constexpr double kTabsBuildPage = 1;
constexpr double kNone = -1;

// The progress list of a task list: one undone entry per task, so that the
// two lists keep one length (an empty progress list reads as all done).
ZVRValue UndoneProgress(CInstance* self, const ZVRValue& tasks) {
    const ZVRValue list = Call(g_Func_ds_list_create, {}, self);
    Call(g_Func_ds_list_read, {list, tasks}, self);
    const int n = int(Number(Call(g_Func_ds_list_size, {list}, self)));
    Call(g_Func_ds_list_clear, {list}, self);
    for (int k = 0; k < n; ++k) Call(g_Func_ds_list_add, {list, ZVRValue::Bool(false)}, self);
    const ZVRValue text = n > 0 ? Call(g_Func_ds_list_write, {list}, self) : Global("blank_ds_list_string"_held);
    Call(g_Func_ds_list_destroy, {list}, self);
    return text;
}

void Post(CInstance* self, const char* path, const std::string& body) {
    Call(g_Func_http_post_string,
         {Text(tovarin::core::ServiceAddress() + path), Text(body + "&key=" + tovarin::core::ServiceAccessKey())},
         self);
}

// The list file's entry of the course (its first place in "order") leaves
// the four parallel lists; every other member, the sync stamp included, is
// written back as it was, and the file is not queued for the service. A
// file that is no JSON object, has no "order" or does not hold the course
// stays as it was, and so does one that cannot be written.
void DropFromListFile(CInstance* self, const std::string& id) {
    std::string path, line;
    if (!AccountFilePath(self, "ccs.info", &path) || !ReadStoredFile(path, &line)) return;
    const ZVRValue map = DecodeJson(line);
    if (Number(map, -1) == -1) return;
    const ZVRValue order = MemberIsList(map, "order") ? Member(map, "order") : ZVRValue{};
    int index = -1;
    for (int i = 0; !IsUndefined(order) && i < ListSize(order) && index < 0; ++i) {
        const ZVRValue entry = ListItem(order, i);
        if (KIND_OF(&entry) == KIND_STRING && TextOf(entry) == id) index = i;
    }
    if (index >= 0) {
        for (const char* member : {"order", "colors", "bars", "visible"})
            if (MemberIsList(map, member)) Call(g_Func_ds_list_delete, {Member(map, member), Num(index)}, self);
        WriteStoredFile(self, path, EncodeJson(map), "failed settings save event");
    }
    DestroyMap(map);
}

void DeleteIfThere(CInstance* self, const std::string& path) {
    if (Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)})))
        RunScript(ktl_Script_sc_file_delete, self, {Text(path)});
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_button_import_course) {
    (void)other, (void)argc, (void)args;
    CInstance* preview = FirstInstance(kObjectCoursePreview);
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!preview || !controller) return result;
    ForEachInstance(kObjectViewPicker, [&](const ZVRValue& tabsId) {
        CInstance* tabs = InstanceOf(tabsId);
        const ZVRValue generator = FieldOf(preview, "loaded_assignment_generator"_held);
        if (!TextOf(generator).empty()) Set(controller, "loaded_assignment_generator", generator);
        const ZVRValue rows = FieldOf(preview, "list"_held);
        if (KIND_OF(&rows) != KIND_ARRAY) return;
        ZVRValue content = Array({});
        ZVRValue dropdown = Array({});
        for (int i = 0; i < Length(rows); ++i) {
            const ZVRValue p = Element(rows, i);
            SetElement(content, i,
                       Array({Element(p, 0), Element(p, 1), Num(NumberIn(Element(p, 2))), Num(kNone),
                              Num(NumberIn(Element(p, 4))), UndoneProgress(self, Element(p, 10)), Num(kNone), Num(0),
                              Text(""), Num(kNone), Element(p, 10), Num(0), Num(0), Num(0)}));
            SetElement(dropdown, i, Num(0));
        }
        Set(controller, "course_content", content);
        Set(controller, "dropdown", Length(rows) > 0 ? dropdown : Num(0));
        Set(controller, "course_name", FieldOf(preview, "course_name"_held));
        Set(controller, "course_description", FieldOf(preview, "course_description"_held));
        Set(controller, "load_course_from_temporary", ZVRValue::Bool(true));
        // The id came from the library's reply: escaped, it cannot add a field.
        const ZVRValue id = FieldOf(preview, "course_server_name_for_increment"_held);
        Post(self, "/php/library.php?",
             "action=library_increment&course_id=" + TextOf(RunScript(ktl_Script_sc_safe_for_server, self, {id})));
        Set(tabs, "selection_was", FieldOf(tabs, "selection"_held));
        Set(tabs, "selection", Num(kPageEdit));
        Call(g_Func_event_user, {Num(kTabsBuildPage)}, tabs);
    });
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_button_import_course)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_delete_course) {
    (void)other, (void)argc, (void)args;
    if (Number(BuiltinVariable("room"_held, self), -1) != kRoomCourseEditor) return result;
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!controller) return result;
    const ZVRValue course = FieldOf(controller, "course_id"_held);
    CInstance* record = InstanceOf(course);
    if (record && InstanceExists(course, self)) {
        const std::string id = TextOf(FieldOf(record, "unique_id"_held));
        const std::string account = TextOf(AccountField(0, 3)) + "(" + TextOf(AccountField(0, 4)) + ")/";
        Post(self, "/php/sync.php?", "action=remove&url=" + account + id + ".course");
        Post(self, "/php/sync.php?", "action=remove&url=" + account + id + ".ag");
        DropFromListFile(self, id);
        std::string path;
        if (AccountFilePath(self, id + ".course", &path)) DeleteIfThere(self, path);
        if (AccountFilePath(self, id + ".ag", &path)) DeleteIfThere(self, path);
        Call(g_Func_instance_destroy, {course}, self);
    }
    Call(g_Func_room_goto, {FieldOf(controller, "view_room"_held)}, self);
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_delete_course)
