// The sidebar's view list, its end and its saving: the view list copies the
// view picker's entries while the room is too narrow to show the picker; at
// game end the rows' state is saved and sent; when the dashboard's sidebar
// goes, each student keeps its row position and the names of its course files.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/sidebar/SidebarWidgets.h"
#include "app/sync/Uploads.h"

using namespace tovarin::rt;
using namespace tovarin::sidebar;

namespace {

constexpr const char* kCourseFileEnd = ".course";

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Appends the names of the student's ".course" files to its `courses`.
void RecordCourseFiles(CInstance* self, const ZVRValue& student) {
    const ZVRValue username = InstanceVariable(student, "username"_held);
    if (!Truthy(RunScript(ktl_Script_sc_directory_exists, self, {username}))) return;
    ZVRValue courses = InstanceVariable(student, "courses"_held);
    if (KIND_OF(&courses) != KIND_ARRAY) courses = Array({});
    const std::string folder = TextOf(username) + TextOf(Global("slash"_held));
    std::string name = TextOf(RunScript(ktl_Script_sc_file_find_first, self, {Text(folder), Num(0)}));
    while (!name.empty()) {
        if (EndsWith(name, kCourseFileEnd)) SetElement(courses, Length(courses), Text(name));
        name = TextOf(RunScript(ktl_Script_sc_file_find_next, self));
    }
    SetInstanceVariable(student, "courses"_held, courses);
}

}  // namespace

ZVRValue& ktl_Object_ob_calendar_course_selector_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int,
                                                           ZVRValue**) {
    const ZVRValue me = Me(self);
    // In a student's account the teacher's records are not the ones shown.
    if (Number(BuiltinVariable("room"_held, self), -1) == kRoomDashboard &&
        TextOf(Global("loaded_teacher_username"_held)).empty()) {
        const ZVRValue list = InstanceVariable(me, "list"_held);
        for (int i = 0; i < Length(list); ++i) {
            const ZVRValue student = Element(Element(list, i), 2);
            if (!InstanceExists(student)) continue;
            SetInstanceVariable(student, "order"_held, Num(i));
            RecordCourseFiles(self, student);
        }
    }
    const ZVRValue surface = InstanceVariable(me, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface});
    return result;
}

// User event 2: the view list follows the view picker's menu in narrow rooms.
ZVRValue& ktl_Object_ob_calendar_course_selector_Other_12(CInstance* self, CInstance*, ZVRValue& result, int,
                                                          ZVRValue**) {
    ZVRValue views = Array({});
    if (Number(BuiltinVariable("room_width"_held, self)) <
        Number(Global("calendar_view_picker_show_room_width"_held))) {
        const ZVRValue menu = FieldOf(FirstInstance(kObjectViewPicker), "menu");
        for (int i = 0; i < Length(menu); ++i) SetElement(views, i, Element(menu, i));
    }
    Set(self, "views"_held, views);
    return result;
}

// Game End: the rows are saved, and the file goes up before the program
// ends, as the controller's Game End sends what it saved (it may have run
// first, with this file not yet queued).
ZVRValue& ktl_Object_ob_calendar_course_selector_Other_3(CInstance* self, CInstance*, ZVRValue& result, int,
                                                         ZVRValue**) {
    RunScript(ktl_Script_sc_save_ccs, self);
    tovarin::sync::SendUploadsBeforeEnd(FirstInstance(kObjectPersistent));
    return result;
}

// The sidebar draws into its own surface in its later draw passes; its own
// Draw event draws nothing.
ZVRValue& ktl_Object_ob_calendar_course_selector_Draw_0(CInstance*, CInstance*, ZVRValue& result, int, ZVRValue**) {
    return result;
}
