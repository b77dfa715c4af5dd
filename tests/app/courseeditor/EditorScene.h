// What the course editor's tests share inside a harness run: the course
// editor room with a signed-in account, a course record of given rows as
// the open course, the editor made on it, and reads of its rows, widgets
// and instance counts.
#pragma once

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/CourseRoomPage.h"
#include "tests/app/harness/Harness.h"

namespace editortest {

using namespace tovarin::rt;
using apptest::Builtin;

constexpr int kChecklist = 9, kCounter = 15, kCourseEditor = 16, kCourse = 20, kDatePicker = 23, kButton = 4,
              kCheckbox = 10, kPersistentEvents = 53, kPersistent = 54, kScrollbar = 57, kTextLine = 64,
              kTextMultiline = 66, kViewPicker = 71, kQuestion = 72, kDialogWindow = 74;
constexpr const char* kFonts = R"({"m_height": 16, "tz": "UTC0"})";
constexpr double kLine = 16;
constexpr const char* kAccount = "ann@example.org";
constexpr const char* kCourseId = "c1";

inline ZVRValue Make(int object, const char* layer = "la_10") {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(layer), Num(object)});
}
inline ZVRValue Field(const ZVRValue& i, const char* name) { return FieldOf(InstanceOf(i), name); }
inline double FieldNumber(const ZVRValue& i, const char* name) { return Number(Field(i, name)); }
inline void Put(const ZVRValue& i, const char* name, const ZVRValue& v) { SetInstanceVariable(i, name, v); }
inline void UserEvent(const ZVRValue& i, int n) { Call(g_Func_event_user, {Num(n)}, InstanceOf(i)); }
inline ZVRValue Controller() { return Call(g_Func_instance_find, {Num(kPersistent), Num(0)}); }
inline ZVRValue First(int object) { return Call(g_Func_instance_find, {Num(object), Num(0)}); }
inline double Count(int object) { return Number(Call(g_Func_instance_number, {Num(object)})); }
inline ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

// A list text of the values (texts or booleans), as ds_list_write makes it.
inline ZVRValue ListText(const std::vector<ZVRValue>& values) {
    const ZVRValue list = Builtin("ds_list_create");
    for (const ZVRValue& v : values) Builtin("ds_list_add", {list, v});
    const ZVRValue text = Builtin("ds_list_write", {list});
    Builtin("ds_list_destroy", {list});
    return text;
}
// The values of a list text.
inline std::vector<ZVRValue> ListValues(const ZVRValue& text) {
    const ZVRValue list = Builtin("ds_list_create");
    Builtin("ds_list_read", {list, text});
    std::vector<ZVRValue> values;
    for (int i = 0; i < int(Number(Builtin("ds_list_size", {list}))); ++i)
        values.push_back(Builtin("ds_list_find_value", {list, Num(i)}));
    Builtin("ds_list_destroy", {list});
    return values;
}
inline std::vector<std::string> Names(const ZVRValue& text) {
    std::vector<std::string> names;
    for (const ZVRValue& v : ListValues(text)) names.push_back(TextOf(v));
    return names;
}
inline std::vector<bool> Flags(const ZVRValue& text) {
    std::vector<bool> flags;
    for (const ZVRValue& v : ListValues(text)) flags.push_back(Truthy(v));
    return flags;
}

// A row of 14 values: name, due date, one undone empty task.
inline ZVRValue Row(const std::string& name, double due = -1) {
    return Array({Text(name), Text(name + " text"), Num(30), Num(due), Num(2), ListText({Bool(false)}), Num(-1), Num(0),
                  Text("carried"), Num(-1), ListText({Text("")}), Num(0), Num(0), Num(0)});
}
inline ZVRValue Rows(const std::vector<ZVRValue>& rows) {
    ZVRValue a = Array({});
    for (size_t i = 0; i < rows.size(); ++i) SetElement(a, int(i), rows[i]);
    return a;
}

inline void SignInAnn(bool student = false) {
    SetGlobal("accounts",
              Array({Array({Bool(false), Text("Ann"), Bool(student), Text(kAccount), Text("secret1"), Bool(false)})}));
}

// The course "c1" with the rows, open in the controller (the record is
// persistent, so it can be made before the course room is entered).
inline ZVRValue MakeOpenCourse(const ZVRValue& rows, double start, double end) {
    const ZVRValue course = Make(kCourse);
    Put(course, "unique_id", Text(kCourseId));
    Put(course, "course_name", Text("Biology"));
    Put(course, "course_start", Num(start));
    Put(course, "course_end", Num(end));
    Put(course, "course_content", rows);
    Put(Controller(), "course_id", course);
    return course;
}

// The course editor room, an account signed in, and the open course "c1"
// with the rows; the course runs from day `start` to day `end`. The page
// the room's tabs built as the room began is taken down (its editor goes
// with it, and its scratch copy is dropped), so that a test looks at the
// editor it makes itself.
inline ZVRValue OpenCourse(const HarnessFrames& frames, const ZVRValue& rows, double start = 46000,
                           double end = 46030) {
    Call(g_Func_room_goto, {Num(kRoomCourseEditor)});
    frames(2);
    apptest::TakeDownCoursePage(frames);
    SignInAnn();
    return MakeOpenCourse(rows, start, end);
}

// The course editor room entered as the application enters it: the
// account signed in and the course open first, so that the room's tabs
// build their first page on that course.
inline ZVRValue EnterCourseRoom(const HarnessFrames& frames, const ZVRValue& rows, double start = 46000,
                                double end = 46030, bool student = false) {
    SignInAnn(student);
    const ZVRValue course = MakeOpenCourse(rows, start, end);
    Call(g_Func_room_goto, {Num(kRoomCourseEditor)});
    frames(2);
    return course;
}

// A widget of row i.
inline ZVRValue Widget(const ZVRValue& editor, const char* array, int i) { return Element(Field(editor, array), i); }
inline ZVRValue Row(const ZVRValue& editor, int i) { return Element(Field(editor, "list"), i); }

// Every instance of the object, asleep ones too: they are woken to be
// counted (instance_number skips sleeping instances).
inline int AllOf(int object) {
    Builtin("instance_activate_object", {Num(object)});
    return int(Count(object));
}
// The row widgets' objects, counted as above.
inline std::vector<int> WidgetCounts() {
    std::vector<int> counts;
    for (int object : {kTextLine, kTextMultiline, kCounter, kDatePicker, kChecklist}) counts.push_back(AllOf(object));
    return counts;
}

}  // namespace editortest
