// The question window's answer event (user event 0): what a confirmed
// question does, by its `type` and, for the course room's questions, by the
// page they were opened on: import or generate a course's items, publish
// the open course to the library, shift its dates, delete it, remove a
// published course, open an update's download, delete a student. Only
// "Ok"/"Yes" (`button_0.pressed`) confirms; the close box and the other
// button reach here unconfirmed. Every answer ends the window.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/pickers/MessageWindow.h"
#include "app/pickers/QuestionReplies.h"
#include "app/pickers/QuestionWindow.h"
#include "app/pickers/ShiftAmount.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::pickers;

namespace {

constexpr int kCourseIdColumn = 3;
// The course room's pages.
constexpr double kPageEdit = 0;
constexpr double kPageImport = 2;
// The course editor's user events: store and save, rebuild the rows.
constexpr double kEditorSave = 0;
constexpr double kEditorRebuildRows = 3;
// A row's due date, and the value of an item without one.
constexpr int kDueDate = 3;
constexpr double kNoDueDate = -1;

constexpr const char* kLibraryPath = "/php/library.php?";
constexpr const char* kStudentsPath = "/php/students.php?";

bool Exists(const ZVRValue& instance) {
    return Number(instance, kNoInstance) != kNoInstance && InstanceExists(instance);
}

ZVRValue Escaped(CInstance* self, const std::string& text) {
    return RunScript(ktl_Script_sc_safe_for_server, self, {Text(text)});
}

ZVRValue Post(CInstance* self, const char* path, const std::string& body) {
    return Call(
        g_Func_http_post_string,
        {Text(tovarin::core::ServiceAddress() + path), Text(body + "&key=" + tovarin::core::ServiceAccessKey())}, self);
}

std::string AccountField(int field) { return TextOf(Element(Element(Global("accounts"_held), 0), field)); }

// A field of the first instance of a tab bar's button or picker.
ZVRValue TabWidget(const char* name) {
    CInstance* tabs = FirstInstance(kObjectViewPicker);
    return tabs ? FieldOf(tabs, name) : Num(kNoInstance);
}

// ---- publish ------------------------------------------------------------------------

// The whole text of a stored file, each line with its line break; false
// when the file cannot be opened.
bool ReadWholeFile(CInstance* self, const std::string& path, std::string* text) {
    const ZVRValue file = Call(g_Func_file_text_open_read, {Text(path)}, self);
    if (Number(file, -1) < 0) return false;
    while (!Truthy(Call(g_Func_file_text_eof, {file}, self)))
        *text += TextOf(Call(g_Func_file_text_readln, {file}, self));
    Call(g_Func_file_text_close, {file}, self);
    return true;
}

// The generator text held for the open course, else the first line of its
// ".ag" file, else empty.
std::string GeneratorText(CInstance* self, CInstance* controller, const std::string& path) {
    const std::string held = TextOf(FieldOf(controller, "loaded_assignment_generator"_held));
    if (!held.empty()) return held;
    if (!Truthy(Call(g_Func_file_exists, {Text(path)}, self))) return "";
    const ZVRValue file = Call(g_Func_file_text_open_read, {Text(path)}, self);
    if (Number(file, -1) < 0) return "";
    std::string line = TextOf(Call(g_Func_file_text_read_string, {file}, self));
    Call(g_Func_file_text_close, {file}, self);
    return line;
}

// The editor's content is saved first, then the saved course file is sent
// with its generator. The generator text goes unescaped: the service reads
// it up to the last "&key=".
void Publish(CInstance* self) {
    ForEachInstance(kObjectCourseEditor,
                    [&](const ZVRValue& editor) { Call(g_Func_event_user, {Num(kEditorSave)}, InstanceOf(editor)); });
    CInstance* controller = FirstInstance(kObjectPersistent);
    CInstance* course = controller ? InstanceOf(FieldOf(controller, "course_id"_held)) : nullptr;
    std::string account = AccountField(3);
    if (Truthy(Global("loaded_student_from_teacher"_held))) account = TextOf(Global("loaded_teacher_username"_held));
    const std::string folder = AccountField(3) + TextOf(Global("slash"_held));
    const std::string id = course ? TextOf(FieldOf(course, "unique_id"_held)) : "";
    std::string content;
    if (!course || !ReadWholeFile(self, folder + id + ".course", &content)) {
        RunScript(ktl_Script_sc_corrupt, self, {Text("failed publish event")});
        return;
    }
    const std::string generator = GeneratorText(self, controller, folder + id + ".ag");
    // The name and description as the editor holds them (its save has just
    // copied them into the record, which stands in when there is no editor).
    CInstance* editor = FirstInstance(kObjectCourseEditor);
    CInstance* named = editor ? editor : course;
    const std::string body =
        "action=upload_course_files&course_id=" + TextOf(Escaped(self, id + ".course")) +
        "&ag_id=" + TextOf(Escaped(self, id + ".ag")) +
        "&course_name=" + TextOf(Escaped(self, TextOf(FieldOf(named, "course_name"_held)))) +
        "&course_description=" + TextOf(Escaped(self, TextOf(FieldOf(named, "course_description"_held)))) +
        "&account=" + TextOf(Escaped(self, account)) + "&course_content=" + TextOf(Escaped(self, content)) +
        "&ag_content=" + generator;
    Post(self, kLibraryPath, body);
}

// ---- shift --------------------------------------------------------------------------

void SetPickerDate(const ZVRValue& picker, const ZVRValue& date) {
    if (Exists(picker)) SetInstanceVariable(picker, "date"_held, date);
}

// Every dated item, the course's first and last day and their pickers move
// by the amount; undated items stay undated. Nothing is saved here.
void ShiftDates(double days) {
    ForEachInstance(kObjectCourseEditor, [&](const ZVRValue& editorId) {
        CInstance* editor = InstanceOf(editorId);
        ZVRValue list = FieldOf(editor, "list"_held);
        const ZVRValue pickers = FieldOf(editor, "due_date_id"_held);
        for (int i = 0; i < Length(list); ++i) {
            ZVRValue row = Element(list, i);
            const ZVRValue due = Element(row, kDueDate);
            if (due == Num(kNoDueDate)) continue;
            const ZVRValue moved = Num(Number(due) + days);
            SetElement(row, kDueDate, moved);
            SetElement(list, i, row);
            SetPickerDate(Element(pickers, i), moved);
        }
        Set(editor, "list"_held, list);
        const ZVRValue start = Num(NumberField(editor, "course_start"_held) + days);
        Set(editor, "course_start"_held, start);
        SetPickerDate(TabWidget("course_start_id"), start);
        const ZVRValue end = Num(NumberField(editor, "course_end"_held) + days);
        Set(editor, "course_end"_held, end);
        SetPickerDate(TabWidget("course_end_id"), end);
        Call(g_Func_event_user, {Num(kEditorRebuildRows)}, editor);
    });
}

// ---- remove from the library ---------------------------------------------------------

// The selected course leaves the list, the preview empties and the remove
// button goes grey, at once; the reply may still put the row back.
void RemoveFromLibrary(CInstance* self) {
    CInstance* controller = FirstInstance(kObjectPersistent);
    CInstance* course = controller ? InstanceOf(FieldOf(controller, "course_id"_held)) : nullptr;
    ForEachInstance(kObjectDataViewer, [&](const ZVRValue& viewerId) {
        CInstance* viewer = InstanceOf(viewerId);
        const ZVRValue selected = FieldOf(viewer, "selection_id_text"_held);
        const ZVRValue request = Post(self, kLibraryPath, "action=delete_course&course_id=" + TextOf(selected));
        if (Number(request, -1) < 0) {
            ShowFailedLibraryRemoval(self);
            return;
        }
        const ZVRValue grid = FieldOf(viewer, "ds_grid_library"_held);
        ZVRValue removed;
        double at = -1;
        if (Truthy(Call(g_Func_ds_exists, {grid, Num(kDsTypeGrid)}, self))) {
            const double width = Number(Call(g_Func_ds_grid_width, {grid}, self));
            const double height = Number(Call(g_Func_ds_grid_height, {grid}, self));
            if (height > 0)
                at = Number(
                    Call(g_Func_ds_grid_value_y,
                         {grid, Num(kCourseIdColumn), Num(0), Num(kCourseIdColumn), Num(height - 1), selected}, self),
                    -1);
            if (at != -1) {
                removed = Array({});
                for (int c = 0; c < int(width); ++c)
                    SetElement(removed, c, Call(g_Func_ds_grid_get, {grid, Num(c), Num(at)}, self));
                Call(g_Func_ds_grid_set_grid_region,
                     {grid, grid, Num(0), Num(at + 1), Num(width - 1), Num(height - 1), Num(0), Num(at)}, self);
                Call(g_Func_ds_grid_resize, {grid, Num(width), Num(height - 1)}, self);
                const ZVRValue search = FieldOf(viewer, "search_id"_held);
                if (Exists(search)) SetInstanceVariable(search, "change"_held, ZVRValue::Bool(true));
            }
        }
        ForEachInstance(kObjectCoursePreview, [&](const ZVRValue& preview) {
            SetInstanceVariable(preview, "library_download"_held, Text(""));
            SetInstanceVariable(preview, "list"_held, Num(0));
            SetInstanceVariable(preview, "dropdown"_held, Num(0));
            SetInstanceVariable(preview, "update"_held, ZVRValue::Bool(true));
        });
        const ZVRValue removeButton = TabWidget("delete_button_id");
        if (Exists(removeButton)) SetInstanceVariable(removeButton, "disabled"_held, ZVRValue::Bool(true));
        bool cleared = false;
        if (course && TextOf(selected) == TextOf(FieldOf(course, "unique_id"_held)) + ".course") {
            Set(controller, "is_in_library"_held, ZVRValue::Bool(false));
            cleared = true;
        }
        TrackLibraryRemoval(request, viewerId, removed, at, cleared);
    });
}

// ---- delete a student ---------------------------------------------------------------

// The request goes first (it needs the student's name and password), then
// the record and its row go; the list is saved and the dashboard rebuilt.
void DeleteStudent(CInstance* self) {
    const std::string teacher = AccountField(3) + "(" + AccountField(4) + ")";
    const ZVRValue selected = FieldOf(self, "selected_temp"_held);
    bool deleted = false;
    ForEachInstance(kObjectSidebar, [&](const ZVRValue& sidebarId) {
        CInstance* sidebar = InstanceOf(sidebarId);
        ZVRValue list = FieldOf(sidebar, "list"_held);
        double index = -1;
        if (!NumberOf(selected, &index) || index < 0 || index >= Length(list)) return;
        const ZVRValue row = Element(list, int(index));
        CInstance* student = InstanceOf(Element(row, 2));
        if (!student || student->i_objectindex != kObjectStudent) return;
        const ZVRValue request = Post(self, kStudentsPath,
                                      "action=remove_student&teacher_url=" + teacher +
                                          "&student_url=" + TextOf(FieldOf(student, "username"_held)) + "(" +
                                          TextOf(FieldOf(student, "password"_held)) + ")");
        if (Number(request, -1) < 0) {
            ShowFailedStudentDeletion(self);
            return;
        }
        TrackStudentDeletion(request, student, row, index);
        Call(g_Func_instance_destroy, {Element(row, 2)}, self);
        Call(g_Func_array_delete, {list, Num(index), Num(1)}, self);
        Set(sidebar, "list"_held, list);
        deleted = true;
    });
    if (!deleted) return;
    RunScript(ktl_Script_sc_save_ccs, self);
    Call(g_Func_room_restart, {}, self);
}

}  // namespace

// The first case that matches runs; the window goes in every case, so no
// answer can leave a modal window behind.
ZVRValue& ktl_Object_ob_window_question_Other_10(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    CInstance* ok = InstanceOf(FieldOf(self, "button_0"_held));
    const bool confirmed = ok && FlagField(ok, "pressed"_held);
    const std::string type = TextOf(FieldOf(self, "type"_held));
    const double room = Number(BuiltinVariable("room"_held, self), -1);

    if (type == kTypeImportCourse) {
        if (confirmed) RunScript(ktl_Script_sc_button_import_course, self);
    } else if (type == kTypeGenerateAssignments) {
        if (confirmed) RunScript(ktl_Script_sc_button_generate_assignmnets, self);
    } else if (room == kRoomCourseEditor) {
        const double page = Number(TabWidget("selection"), -1);
        const ZVRValue publishButton = TabWidget("publish_button_id");
        if (page == kPageEdit) {
            if (Exists(publishButton) && Truthy(InstanceVariable(publishButton, "pressed"_held))) {
                // Cleared either way: the editor asks again while it is set.
                SetInstanceVariable(publishButton, "pressed"_held, ZVRValue::Bool(false));
                if (confirmed) Publish(self);
            } else if (type == kTypeShiftCourse) {
                ZVRValue field;
                double days = 0;
                if (confirmed && ShiftFieldOf(self, &field) &&
                    ShiftAmountOf(TextOf(InstanceVariable(field, "text_actual"_held)), &days))
                    ShiftDates(days);
            } else if (type == kTypeDeleteCourse) {
                if (confirmed) RunScript(ktl_Script_sc_delete_course, self);
            }
        } else if (page == kPageImport) {
            if (confirmed) RemoveFromLibrary(self);
        }
    } else if (type == kTypeUpdate) {
        if (confirmed) Call(g_Func_url_open_ext, {Global("update_server_file"_held), Text("_blank")}, self);
    } else if (type == kTypeDeleteStudent) {
        if (confirmed) DeleteStudent(self);
    }
    Call(g_Func_instance_destroy, {}, self);
    return result;
}
