// What the sidebar row's settings pop-up does with its widgets, once per
// step and in this order: the colour picker recolours the row's record, the
// "Minimize" check box turns its items into one-line bars, the edit button
// opens a course in the editor (or, in the dashboard, the student's
// account), the delete icon deletes a calendar added from an address (or
// asks before deleting a student), and the name field renames a student.
//
// Invariants: each handler clears the flag it polled (the colour picker's
// `change` is the picker's own until the release); deleting a calendar
// destroys the panel and ends the step; an imported calendar whose id is no
// plain file name is removed locally only: no file is deleted and nothing
// is posted for it, so no id can reach outside the account's folder.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/core/ServiceSettings.h"
#include "app/sidebar/SidebarWidgets.h"
#include "app/storage/AccountFileKit.h"
#include "runtime/world/Instance.h"

using namespace tovarin::rt;
using namespace tovarin::sidebar;

namespace {

constexpr int kAccountName = 3, kAccountPassword = 4, kAccountFields = 6;
constexpr const char* kNoAccessFile = "noaccess.txt";
constexpr const char* kCalendarFileEnd = ".ics";

bool TakeFlag(const ZVRValue& widget, const char* flag) {
    CInstance* instance = InstanceOf(widget);
    if (!instance || !FlagField(instance, flag)) return false;
    SetField(instance, flag, ZVRValue::Bool(false));
    return true;
}

bool Is(const ZVRValue& record, int object) {
    CInstance* instance = InstanceOf(record);
    return instance && instance->i_objectindex == object;
}

void SetOn(int object, const char* field, const ZVRValue& value) {
    ForEachWith(Num(object), [&](CInstance* instance) { SetField(instance, field, value); });
}

ZVRValue AccountField(int field) { return Element(Element(Global("accounts"_held), 0), field); }

// The sidebar's current row and its record.
struct Row {
    CInstance* sidebar = nullptr;
    int index = -1;
    ZVRValue label, item;
};

Row CurrentRow() {
    Row row;
    row.sidebar = FirstInstance(kObjectSidebar);
    if (!row.sidebar) return row;
    row.index = int(NumberField(row.sidebar, "selected", -1));
    const ZVRValue cells = Element(FieldOf(row.sidebar, "list"), row.index);
    row.label = Element(cells, 0);
    row.item = Element(cells, 2);
    return row;
}

// A name fit for a file or folder of the save area and a request for it:
// no path separator, no "..", no leading ".", no control character.
bool PlainFileName(const std::string& id) {
    if (id.empty() || id[0] == '.' || !tovarin::storage::StaysInside(id)) return false;
    for (const unsigned char c : id)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

// ---- recolouring and minimising ----------------------------------------------

void Recolour(CInstance* self, const Row& row) {
    CInstance* picker = InstanceOf(FieldOf(self, "ob_color_picker_id"_held));
    if (!picker || !FlagField(picker, "change"_held)) return;
    const ZVRValue colour =
        Call(g_Func_make_color_hsv,
             {FieldOf(picker, "hue"_held), FieldOf(picker, "saturation"_held), FieldOf(picker, "value"_held)}, self);
    if (InstanceOf(row.item)) SetInstanceVariable(row.item, "color"_held, colour);
    if (InRoom(self, kRoomMonth)) {
        const ZVRValue view = FieldOf(row.sidebar, "object");
        if (InstanceOf(view)) SetInstanceVariable(view, "update"_held, ZVRValue::Bool(true));
    }
    const ZVRValue box = Element(FieldOf(row.sidebar, "visible_id"), row.index);
    if (InstanceOf(box)) {
        SetInstanceVariable(box, "color_accent"_held, colour);
        SetInstanceVariable(box, "update"_held, ZVRValue::Bool(true));
    }
    if (InRoom(self, kRoomDays)) {
        SetOn(kObjectDaysTop, "update", ZVRValue::Bool(true));
        SetOn(kObjectDaysBottom, "update", ZVRValue::Bool(true));
    } else if (InRoom(self, kRoomYear)) {
        SetOn(kObjectYear, "update", ZVRValue::Bool(true));
    } else if (InRoom(self, kRoomDashboard)) {
        UserEvent(Num(kObjectDashboard), 0);
    }
}

void Minimise(CInstance* self, const Row& row) {
    const ZVRValue box = FieldOf(self, "ob_checkbox_id"_held);
    if (!TakeFlag(box, "change")) return;
    if (InstanceOf(row.item)) {
        const bool bars = Truthy(InstanceVariable(box, "value"_held));
        SetInstanceVariable(row.item, "bars_only"_held, ZVRValue::Bool(bars));
        SetInstanceVariable(row.item, "event_height"_held,
                            InstanceVariable(row.item, bars ? "event_height_bar" : "event_height_original"));
    }
    RunScript(ktl_Script_sc_save_ccs, row.sidebar);
    if (InRoom(self, kRoomDays))
        RunScript(ktl_Script_sc_ob_day_process_drawing, self);
    else if (InRoom(self, kRoomMonth))
        RunScript(ktl_Script_sc_ob_month_process_drawing, self);
}

// ---- the edit button ------------------------------------------------------------

void OpenCourse(CInstance* self, const Row& row) {
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!controller || !Is(row.item, kObjectCourse)) return;
    SetField(controller, "course_id", row.item);
    SetField(controller, "window_color", InstanceVariable(row.item, "color"_held));
    SetField(controller, "window_title",
             Text(TextOf(Global("terminology_course"_held)) + " Editor: " + TextOf(row.label)));
    SetField(controller, "load_course_from_temporary", ZVRValue::Bool(false));
    SetField(controller, "new_course", ZVRValue::Bool(false));
    SetField(controller, "course_event_expand", Num(-1));
    ZVRValue courses = Array({});
    const ZVRValue list = FieldOf(row.sidebar, "list");
    for (int i = 0; i < Length(list); ++i) {
        const ZVRValue record = Element(Element(list, i), 2);
        if (Is(record, kObjectCourse)) SetElement(courses, Length(courses), record);
    }
    SetField(controller, "list_of_courses_in_order", courses);
    RunScript(ktl_Script_sc_save_courses, self);
    RunScript(ktl_Script_sc_goto_room_overlay, self, {Num(kRoomCourseEditor)});
}

int AccountRowOf(const std::string& username) {
    const ZVRValue accounts = Global("accounts"_held);
    for (int k = 0; k < Length(accounts); ++k)
        if (TextOf(Element(Element(accounts, k), kAccountName)) == username) return k;
    return -1;
}

void LoadRowZero(CInstance* self) {
    RunScript(ktl_Script_sc_load_account, self);
    RunScript(ktl_Script_sc_load_image, self);
}

// The teacher's data is gone but no row names the student: the teacher's
// own account comes back rather than leaving no account loaded.
void ReloadTeacher(CInstance* self, const ZVRValue& teacherRow) {
    ZVRValue accounts = Global("accounts"_held);
    ZVRValue rows = Array({teacherRow});
    for (int k = 0; k < Length(accounts); ++k) SetElement(rows, Length(rows), Element(accounts, k));
    SetGlobal("accounts", rows);
    SetGlobal("loaded_student_from_teacher", ZVRValue::Bool(false));
    SetGlobal("loaded_teacher_username", Text(""));
    LoadRowZero(self);
}

ZVRValue CopyRow(const ZVRValue& row) {
    ZVRValue copy = Array({});
    for (int i = 0; i < kAccountFields; ++i) SetElement(copy, i, Element(row, i));
    return copy;
}

void OpenStudent(CInstance* self, const Row& row) {
    if (!Is(row.item, kObjectStudent)) return;
    const std::string username = TextOf(InstanceVariable(row.item, "username"_held));
    const ZVRValue teacherRow = CopyRow(Element(Global("accounts"_held), 0));
    SetGlobal("loaded_teacher_username", AccountField(kAccountName));
    RunScript(ktl_Script_sc_save_ccs, row.sidebar);
    RunScript(ktl_Script_sc_save_view, self);
    RunScript(ktl_Script_sc_save_account, self);
    for (const int object : {kObjectPersistentEvents, kObjectCalendar, kObjectCourse})
        Call(g_Func_instance_destroy, {Num(object)}, self);
    SetGlobal("accounts", Array({}));
    // The user name comes from the service: the marker is made only inside the save area.
    if (PlainFileName(username) && !Truthy(RunScript(ktl_Script_sc_directory_exists, self, {Text(username)}))) {
        const ZVRValue file = RunScript(ktl_Script_sc_file_text_open_write, self,
                                        {Text(username + TextOf(Global("slash"_held)) + kNoAccessFile)});
        Call(g_Func_file_text_close, {file}, self);
    }
    RunScript(ktl_Script_sc_load_student_accounts_from_file, self);
    const int k = AccountRowOf(username);
    if (k < 0) {
        ReloadTeacher(self, teacherRow);
        return;
    }
    if (k > 0) {
        ZVRValue accounts = Global("accounts"_held);
        ZVRValue first = Element(accounts, 0), other = Element(accounts, k);
        const ZVRValue saved = CopyRow(first);
        for (int i = 0; i < kAccountFields; ++i) SetElement(first, i, Element(other, i));
        for (int i = 0; i < kAccountFields; ++i) SetElement(other, i, Element(saved, i));
        SetElement(accounts, 0, first);
        SetElement(accounts, k, other);
        SetGlobal("accounts", accounts);
    }
    Call(g_Func_instance_destroy, {Num(kObjectStudent)}, self);
    SetGlobal("loaded_student_from_teacher", ZVRValue::Bool(true));
    LoadRowZero(self);
}

// ---- the delete button ------------------------------------------------------------

void AskToDeleteStudent(CInstance* self, const Row& row) {
    const ZVRValue question =
        Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_11"), Num(kObjectWindowQuestion)}, self);
    SetInstanceVariable(question, "title"_held, Text("Delete Student"));
    SetInstanceVariable(question, "text"_held, Text("Are you sure you want to delete this student account?"));
    SetInstanceVariable(question, "type"_held, Text("delete student"));
    SetInstanceVariable(InstanceVariable(question, "button_0"), "text"_held, Text("Yes"));
    SetInstanceVariable(InstanceVariable(question, "button_1"), "text"_held, Text("No"));
    SetInstanceVariable(question, "selected_temp"_held, FieldOf(row.sidebar, "selected"));
}

void RefreshAfterDeletion(CInstance* self) {
    if (InRoom(self, kRoomYear)) {
        SetOn(kObjectYear, "update", ZVRValue::Bool(true));
        Replan(self, false, false);
    } else if (InRoom(self, kRoomMonth)) {
        SetOn(kObjectMonth, "show_more", Num(-1));
        UserEvent(Num(kObjectMonthDayWindow), 0);
        SetOn(kObjectMonth, "update", ZVRValue::Bool(true));
        UserEvent(Num(kObjectMonth), 0);
        Replan(self, false, false);
    } else if (InRoom(self, kRoomDays)) {
        RunScript(ktl_Script_sc_ob_day_process_drawing, self);
        SetOn(kObjectDaysTop, "update", ZVRValue::Bool(true));
        SetOn(kObjectDaysBottom, "update", ZVRValue::Bool(true));
        UserEvent(Num(kObjectDaysTop), 0);
        Replan(self, false, false);
    }
}

void RemoveRow(const Row& row) {
    CInstance* sidebar = row.sidebar;
    for (const char* field : {"list", "visible_id", "settings_id"}) {
        ZVRValue values = FieldOf(sidebar, field);
        if (field != std::string("list")) {
            const ZVRValue widget = Element(values, row.index);
            if (InstanceExists(widget)) Call(g_Func_instance_destroy, {widget});
        }
        Call(g_Func_array_delete, {values, Num(row.index), Num(1)});
        SetField(sidebar, field, values);
    }
}

void DeleteCalendar(CInstance* self, const Row& row) {
    const ZVRValue calendar = row.item;
    const std::string account = TextOf(AccountField(kAccountName));
    const std::string id = TextOf(InstanceVariable(calendar, "unique_id"_held));
    RunScript(ktl_Script_sc_delete_calendar_events, self, {calendar});
    if (PlainFileName(id) && tovarin::storage::StaysInside(account)) {
        const std::string file = id + kCalendarFileEnd;
        Call(g_Func_http_post_string,
             {Text(tovarin::core::ServiceAddress() + "/php/sync.php?"),
              Text("action=remove&url=" + account + "(" + TextOf(AccountField(kAccountPassword)) + ")/" + file +
                   "&key=" + tovarin::core::ServiceAccessKey())},
             self);
        RunScript(ktl_Script_sc_file_delete, self, {Text(account + TextOf(Global("slash"_held)) + file)});
    }
    ZVRValue imported = Global("google_id"_held);
    for (int i = 0; i < Length(imported); ++i) {
        if (Number(Element(imported, i), -1) != Number(calendar, -2)) continue;
        Call(g_Func_array_delete, {imported, Num(i), Num(1)});
        SetGlobal("google_id", imported);
        break;
    }
    RefreshAfterDeletion(self);
    RemoveRow(row);
    Call(g_Func_instance_destroy, {calendar}, self);
    Call(g_Func_instance_destroy, {Num(kObjectSidebarSettings)}, self);
    SetField(row.sidebar, "selected", Num(kNothingSelected));
    SetField(row.sidebar, "update", ZVRValue::Bool(true));
    RunScript(ktl_Script_sc_save_icals, self);
    RunScript(ktl_Script_sc_save_ccs, row.sidebar);
}

// ---- renaming a student -------------------------------------------------------------

void Rename(const Row& row, const ZVRValue& field) {
    if (!TakeFlag(field, "change")) return;
    std::string name = TextOf(InstanceVariable(field, "text_actual"_held));
    // Only a user name carries a prefix up to its first "#": a name the
    // teacher typed is kept whole ("Ann #2" stays), else typing "Ann#" would
    // name the student "" after every key press.
    if (name.empty()) {
        name = TextOf(InstanceVariable(row.item, "username"_held));
        const size_t hash = name.find('#');
        if (hash != std::string::npos) name.erase(0, hash + 1);
    }
    ZVRValue list = FieldOf(row.sidebar, "list");
    ZVRValue cells = Element(list, row.index);
    SetElement(cells, 0, Text(name));
    SetElement(list, row.index, cells);
    SetField(row.sidebar, "list", list);
    if (InstanceOf(row.item)) SetInstanceVariable(row.item, "name"_held, Text(name));
    SetField(row.sidebar, "update", ZVRValue::Bool(true));
    ForEachWith(Num(kObjectDashboard), [](CInstance* dashboard) {
        const ZVRValue panel = FieldOf(dashboard, "surface_scrollable_id"_held);
        if (InstanceExists(panel)) SetInstanceVariable(panel, "update"_held, ZVRValue::Bool(true));
    });
    RunScript(ktl_Script_sc_save_ccs, row.sidebar);
}

}  // namespace

ZVRValue& ktl_Object_ob_calendar_course_selector_settings_Step_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                                 ZVRValue**) {
    const Row row = CurrentRow();
    if (!row.sidebar || row.index < 0 || row.index >= Length(FieldOf(row.sidebar, "list"))) return result;
    Recolour(self, row);
    Minimise(self, row);
    if (TakeFlag(FieldOf(self, "ob_edit_id"_held), "pressed")) {
        if (InRoom(self, kRoomDashboard))
            OpenStudent(self, row);
        else
            OpenCourse(self, row);
        // The editor or the student's account replaces this room and its
        // records: the other widgets of the step act on nothing any more.
        return result;
    }
    if (TakeFlag(FieldOf(self, "ob_delete_id"_held), "pressed")) {
        if (InRoom(self, kRoomDashboard)) {
            AskToDeleteStudent(self, row);
        } else if (Is(row.item, kObjectCalendar)) {
            DeleteCalendar(self, row);
            return result;
        }
    }
    if (InRoom(self, kRoomDashboard)) Rename(row, FieldOf(self, "ob_name_id"_held));
    return result;
}
