// What the dialog window's tests share inside a harness run: opening an
// overlay room with the window's title and colour set, and reads of the
// window, its controls and the controller.
#pragma once

#include <string>
#include <vector>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/harness/Harness.h"

namespace dialogtest {

using namespace tovarin::rt;
using Texts = std::vector<std::string>;

constexpr int kButton = 4, kCalendar = 8, kCheckbox = 10, kCourse = 20, kDataViewer = 22, kBackOnTrackRow = 41,
              kGradeRanges = 43, kPath = 52, kPersistent = 54, kPrint = 55, kScrollable = 63, kTextList = 65,
              kViewPicker = 71, kWindow = 74;
// E = 15: the title strip and buttons 20, a curve 80, half a line 7.
constexpr const char* kFonts = R"({"m_height": 15, "tz": "UTC0"})";
constexpr double kLine = 15, kMid = 20;

inline ZVRValue Make(int object, const char* layer = "la_9") {
    return Call(g_Func_instance_create_layer, {Num(0), Num(0), Text(layer), Num(object)});
}
inline ZVRValue First(int object) { return Call(g_Func_instance_find, {Num(object), Num(0)}); }
inline double Count(int object) { return Number(Call(g_Func_instance_number, {Num(object)})); }
inline ZVRValue Field(const ZVRValue& i, const char* name) { return FieldOf(InstanceOf(i), name); }
inline double FieldNumber(const ZVRValue& i, const char* name) { return Number(Field(i, name), -999); }
inline std::string FieldText(const ZVRValue& i, const char* name) { return TextOf(Field(i, name)); }
inline bool FieldFlag(const ZVRValue& i, const char* name) { return Truthy(Field(i, name)); }
inline void Put(const ZVRValue& i, const char* name, const ZVRValue& v) { SetInstanceVariable(i, name, v); }
inline ZVRValue Controller() { return First(kPersistent); }
inline ZVRValue Window() { return First(kWindow); }
inline double Room() { return Number(BuiltinVariable("room"), -1); }
// The room's size as the window layout left it (the room follows the window).
inline double RoomWidth() { return Number(BuiltinVariable("room_width")); }
inline double RoomHeight() { return Number(BuiltinVariable("room_height")); }
inline Texts TextsOf(const ZVRValue& array) {
    Texts out;
    for (int i = 0; i < Length(array); ++i) out.push_back(TextOf(Element(array, i)));
    return out;
}

// Enters an overlay room as an opener does (title and colour first) and
// runs a frame, so that the room's window has opened.
inline void Open(const HarnessFrames& frames, int room, const std::string& title = "Dialog") {
    Put(Controller(), "window_title", Text(title));
    Put(Controller(), "window_color", Num(255));
    Call(g_Func_room_goto, {Num(room)});
    frames(1);
}

// The signed-in account's row: a student account or not.
inline void SignedIn(bool student) {
    SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text("Ann"), ZVRValue::Bool(student),
                                        Text("ann@example.org"), Text("pw"), ZVRValue::Bool(false)})}));
}

// An empty course "Biology" (c1, days 46000 to 46030) as the controller's
// open course, the one the course editor shows.
inline ZVRValue OpenBiologyCourse() {
    const ZVRValue course = Make(kCourse);
    Put(course, "unique_id", Text("c1"));
    Put(course, "course_name", Text("Biology"));
    Put(course, "course_start", Num(46000));
    Put(course, "course_end", Num(46030));
    Put(course, "course_content", Array({}));
    Put(Controller(), "course_id", course);
    return course;
}

}  // namespace dialogtest
