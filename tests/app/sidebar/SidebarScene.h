// What the sidebar's interaction, drawing and settings tests share: a
// signed-in account in a calendar room with a few rows, real pointer input,
// the sidebar's row geometry, and a count of the re-plans a step makes.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/scheduler/ReplanEntry.h"
#include "tests/app/harness/Harness.h"
#include "tests/app/harness/SaveArea.h"
#include "tests/app/storage/AccountFixture.h"

namespace sidebartest {

using namespace accountfixture;
using tovarin::rt::Array;
using tovarin::rt::Element;
using tovarin::rt::Global;
using tovarin::rt::Length;
using tovarin::rt::Number;
using tovarin::rt::SetGlobal;
using tovarin::rt::TextOf;
using tovarin::rt::Truthy;

// These object and room numbers go straight to the runtime's calls as plain numbers, so they have
// to match the project's own numbering. A wrong one compiles and then finds or creates some other
// object.
constexpr int kSettings = 5, kSelector = 6, kCalendar = 8, kColourPicker = 13, kCourse = 20, kDashboard = 21;
constexpr int kDaysBottom = 27, kDaysTop = 28, kDays = 29, kMonth = 51, kPersistent = 54, kScrollbar = 57;
constexpr int kStudent = 62, kViewPicker = 71, kQuestion = 72;
constexpr double kDaysRoom = 4, kMonthRoom = 6, kYearRoom = 7, kEditorRoom = 8, kDashboardRoom = 9;
constexpr const char* kFonts = R"({"m_height": 16, "tz": "UTC0"})";
constexpr const char* kCcs = "ann@x.org/ccs.info";
constexpr const char* kSs = "ann@x.org/ss.info";

// Looked up on each use instead of being kept, so helpers called after Enter work on the instance
// of the room now showing.
inline ZVRValue Sidebar() { return First(kSelector); }
inline ZVRValue Rows() { return Get(Sidebar(), "list"); }
// A row is itself an array: element 0 is the label that Labels reads, element 2 the record the row
// stands for.
inline ZVRValue RecordOfRow(int i) { return Element(Element(Rows(), i), 2); }
inline double Field(const ZVRValue& instance, const char* name) { return Number(Get(instance, name)); }

inline std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (int i = 0; i < Length(Rows()); ++i) labels.push_back(TextOf(Element(Element(Rows(), i), 0)));
    return labels;
}

// The tests that need a row for this course create it before Enter, so it exists when the room
// starts. It then stands at row 2, after two built-in rows.
inline ZVRValue Course(const char* name, const char* id) {
    const ZVRValue course = Create(kCourse, "la_9");
    Set(course, "course_name", Text(name));
    Set(course, "unique_id", Text(id));
    return course;
}

inline ZVRValue AddedCalendar(const char* name, const char* id) {
    const ZVRValue calendar = Create(kCalendar, "la_9");
    Set(calendar, "name", Text(name));
    Set(calendar, "unique_id", Text(id));
    Set(calendar, "google", B(true));
    return calendar;
}

// The day count and the view room are stored before the change so that the new room starts with
// them. room_goto takes effect only when the current event ends, hence the frames before anything
// is read.
inline void Enter(const HarnessFrames& frames, double room, double days = 7) {
    Set(First(kPersistent), "days", N(days));
    Set(First(kPersistent), "view_room", N(room));
    apptest::Builtin("room_goto", {N(room)});
    frames(3);
}

inline void Permissions(std::initializer_list<int> granted) {
    ZVRValue permissions = Array({});
    // All ten slots are cleared first, so a permission that is not granted is an explicit false,
    // not a leftover from before. Permissions({1, 7}) gives true at 1 and 7 and false at the other
    // eight.
    for (int i = 0; i < 10; ++i) tovarin::rt::SetElement(permissions, i, B(false));
    for (const int k : granted) tovarin::rt::SetElement(permissions, k, B(true));
    SetGlobal("permissions", permissions);
}

// The top of row i in room pixels, as the sidebar lays it out.
inline double RowTop(int i) {
    const ZVRValue bar = Sidebar();
    const int views = Length(Get(bar, "views"));
    // The view list stands above the rows, and its gap counts only if there are views. With 3
    // views, item height 20 and gap 10 the block is 70, so row 2 starts 110 below the sidebar's
    // offset top; without views it starts at 40.
    const double block = views * Field(bar, "item_height") + (views > 0 ? Field(bar, "section_gap") : 0);
    return Field(bar, "y") + Field(bar, "draw_y_offset") + block + i * Field(bar, "item_height");
}

inline void Act(const nlohmann::json& actions) { Harness_Act(actions.dump()); }
inline void PointerTo(double x, double y, int steps = 1) { Act({{{"pointer", {x, y}}}, {{"steps", steps}}}); }
// The button stays down after this, so a test can look at the state between press and release.
// Each Press needs a Release before the next one.
inline void Press(double x, double y) { Act({{{"pointer", {x, y}}}, {{"button_down", "left"}}, {{"steps", 1}}}); }
inline void Release() { Act({{{"button_up", "left"}}, {{"steps", 2}}}); }
inline void Click(double x, double y) {
    Press(x, y);
    Release();
}

// Counts sc_ai_change's re-plans (each destroys the days view's course-work
// blocks once) and those that asked for the time left to be recomputed.
class ReplanCount {
public:
    // The spy lets the destroys run and only records them. The time-left counter is shared by all
    // instances, so making a second ReplanCount sets the first one's count back too.
    ReplanCount() : m_destroys("instance_destroy", true) { TimeLeftCalls() = 0; }
    int All() const {
        int n = 0;
        for (const std::string& call : m_destroys.Calls()) n += call == "26";
        return n - m_base;
    }
    int TimeLeft() const { return TimeLeftCalls() - m_timeLeftBase; }
    void Reset() {
        // The spy's list is never emptied; the base moves up instead. With 3 matching calls and a
        // base of 1, All() is 2, the base becomes 3 and All() then gives 0.
        m_base += All();
        m_timeLeftBase = TimeLeftCalls();
    }
    static int& TimeLeftCalls() {
        static int calls = 0;
        return calls;
    }
    // Installed at start: the time-left pass counted, then run as usual.
    static void Install() {
        // The current hooks are read, one is replaced and the set is written back, so the other
        // hooks stay as they were. Without this call TimeLeft() stays at 0.
        tovarin::replan::ReplanHooks hooks = tovarin::replan::GetReplanHooks();
        hooks.timeLeft = &CountingTimeLeft;
        tovarin::replan::SetReplanHooks(hooks);
    }

private:
    static ZVRValue& CountingTimeLeft(CInstance* self, CInstance* other, ZVRValue& result, int argc, ZVRValue** args) {
        ++TimeLeftCalls();
        return ktl_Script_sc_ai_time_left_in_schedule(self, other, result, argc, args);
    }
    apptest::BuiltinSpy m_destroys;
    int m_base = 0, m_timeLeftBase = 0;
};

}  // namespace sidebartest
