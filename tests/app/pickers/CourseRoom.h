// The course room as the question's actions find it, made inside a harness
// run: a signed-in account, the open course's record and editor, the page
// tabs with their buttons and pickers, and the library list with its
// preview. Each screen of these comes with its own issue; here they are
// the instances and fields the actions read.
#pragma once

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/LocalDate.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/CourseRoomPage.h"
#include "tests/app/pickers/PickerScene.h"

namespace pickertest {

inline constexpr const char* kAccount = "ann@example.org";
inline constexpr const char* kPassword = "secret1";
inline constexpr const char* kCourseId = "c1";

struct CourseRoom {
    ZVRValue course, editor, tabs, publish, remove, viewer, preview, search;
};

// Row 0 of `accounts`: a teacher's account (element 2 false) or a student's.
inline void SignIn(const std::string& name, const std::string& password, bool student = false) {
    SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text("Ann"), ZVRValue::Bool(student), Text(name),
                                        Text(password), ZVRValue::Bool(false)})}));
}

// An item row of 14 values with the due date in value 3.
inline ZVRValue Item(const std::string& name, double due) {
    return Array({Text(name), Text(""), Num(30), Num(due), Num(1), Global("blank_ds_list_string"), Num(-1), Num(0),
                  Text(""), Num(-1), Text(""), Num(0), Num(0), Num(0)});
}

inline double Day(int year, int month, int day) { return tovarin::core::LocalDayNumber({year, month, day}); }

// The library list as the table builds it from the service's list: three
// courses, "c1.course" in the middle.
inline void FillLibrary(const ZVRValue& viewer) {
    const ZVRValue grid = apptest::Builtin("ds_grid_create", {Num(6), Num(3)});
    const char* ids[] = {"a.course", "c1.course", "b.course"};
    for (int row = 0; row < 3; ++row) {
        const std::vector<ZVRValue> cells = {Text(std::string("Course ") + ids[row]),
                                             Num(row),
                                             Text("ann"),
                                             Text(ids[row]),
                                             Text(kAccount),
                                             Text("about")};
        for (int c = 0; c < 6; ++c) Call(g_Func_ds_grid_set, {grid, Num(c), Num(row), cells[c]});
    }
    SetField(viewer, "ds_grid_library", grid);
}

// The course room on `page` with the course "c1" (three items, the middle
// one undated) open in its editor; the editor's rows have their pickers.
inline CourseRoom OpenCourseRoom(const HarnessFrames& frames, int page) {
    CourseRoom r;
    GotoRoom(frames, kRoomCourseEditor);
    // The actions find the editor and the widgets made here.
    apptest::TakeDownCoursePage(frames);
    SignIn(kAccount, kPassword);
    r.course = Make(kCourse, 0, 0, "la_10");
    SetField(r.course, "unique_id", Text(kCourseId));
    SetField(r.course, "course_name", Text("Stored name"));
    SetField(Controller(), "course_id", r.course);
    SetField(Controller(), "is_in_library", ZVRValue::Bool(true));
    r.editor = Make(kCourseEditor, 0, 0, "la_10");
    SetField(r.editor, "list",
             Array({Item("Read", Day(2026, 3, 10)), Item("Think", -1), Item("Write", Day(2026, 3, 20))}));
    SetField(r.editor, "course_start", Num(Day(2026, 3, 1)));
    SetField(r.editor, "course_end", Num(Day(2026, 3, 31)));
    SetField(r.editor, "course_name", Text("Maths & Physics + more"));
    SetField(r.editor, "course_description", Text("Forces = mass x 100%"));
    UserEvent(r.editor, 3);
    r.tabs = Call(g_Func_instance_find, {Num(kViewPicker), Num(0)});
    SetField(r.tabs, "selection", Num(page));
    r.publish = Make(kButton, 0, 0, "la_10");
    SetField(r.tabs, "publish_button_id", r.publish);
    r.remove = Make(kButton, 0, 0, "la_10");
    SetField(r.tabs, "delete_button_id", r.remove);
    for (const char* name : {"course_start_id", "course_end_id"}) {
        const ZVRValue picker = Make(kDatePicker, 0, 0, "la_10");
        SetField(picker, "date",
                 Field(r.editor, name == std::string("course_start_id") ? "course_start" : "course_end"));
        SetField(r.tabs, name, picker);
    }
    r.viewer = Make(kDataViewer, 0, 0, "la_10");
    FillLibrary(r.viewer);
    SetField(r.viewer, "selection_id_text", Text("c1.course"));
    r.search = Make(kTextLine, 0, 0, "la_10");
    SetField(r.search, "change", ZVRValue::Bool(false));
    SetField(r.viewer, "search_id", r.search);
    r.preview = Make(kCoursePreview, 0, 0, "la_10");
    SetField(r.preview, "list", Array({Array({Text("Previewed")})}));
    SetField(r.preview, "library_download", Text("c1.course"));
    return r;
}

// The grid's course ids, top to bottom.
inline std::vector<std::string> LibraryIds(const ZVRValue& viewer) {
    const ZVRValue grid = Field(viewer, "ds_grid_library");
    std::vector<std::string> ids;
    const int rows = int(Number(Call(g_Func_ds_grid_height, {grid})));
    for (int r = 0; r < rows; ++r) ids.push_back(TextOf(Call(g_Func_ds_grid_get, {grid, Num(3), Num(r)})));
    return ids;
}

// The bodies posted to a path of the service, in order.
inline std::vector<std::string> Posted(const std::string& path) {
    std::vector<std::string> bodies;
    for (const HarnessRequest& r : Harness_Requests())
        if (r.url.find(path) != std::string::npos) bodies.push_back(r.body);
    return bodies;
}

}  // namespace pickertest
