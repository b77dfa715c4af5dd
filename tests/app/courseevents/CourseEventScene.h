// The month room with course chips made as the program makes them (a course
// of fixture rows planned by a re-plan under a fixed clock in UTC), the
// details panel opened on a chip the way the chip's click opens it, and
// ticks given to a checklist the way a tap on a box gives them.
#pragma once

#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "tests/app/days/CourseBlockScene.h"

namespace eventscene {

using namespace blockscene;

constexpr int kCourseDetails = 18, kCheckbox = 10, kDatePicker = 23, kTimePicker = 67, kCounter = 15, kButton = 4;
constexpr int kScrollbar = 57, kFirstReward = 34, kMonthView = 51, kDayWindow = 50;

// Enters the month room on today with an empty scheduler scene.
inline void EnterMonthPlanner(const HarnessFrames& frames) {
    Enter(frames, kRoomMonth, 1, GlobalNum("today"));
    EmptyHolder();
    schedtest::NewScene();
    tovarin::rt::SetGlobal("course_drag", Array({}));
    frames(1);
}

inline void UserEvent(const ZVRValue& who, int event) {
    tovarin::rt::ForEachWith(who, [&](CInstance* i) { tovarin::rt::Call(g_Func_event_user, {N(event)}, i); });
}

inline ZVRValue Panel() { return First(kCourseDetails); }

// The chip of a course row, -4 when none.
inline ZVRValue ChipOfRow(int row) {
    for (int i = 0; i < Count(kMonthChip); ++i)
        if (Num(Find(kMonthChip, i), "course_item") == row) return Find(kMonthChip, i);
    return N(-4);
}

// The chip's click: the panel shows it, placed at the pointer clamped into
// the month view; the next steps build the children and place the panel.
inline void OpenOn(const HarnessFrames& frames, const ZVRValue& chip, double mx, double my) {
    const ZVRValue panel = Panel(), month = First(kMonthView);
    const double w = Num(panel, "w"), h = Num(panel, "h");
    auto clamp = [](double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); };
    Set(panel, "active_event", chip);
    Set(panel, "x", N(clamp(mx, Num(month, "x"), Num(month, "x") + Num(month, "w") - w)));
    Set(panel, "y", N(clamp(my, Num(month, "y"), Num(month, "y") + Num(month, "h") - h)));
    frames(2);
}

inline ZVRValue Checklist() { return Get(Panel(), "tasks_id"); }
inline ZVRValue Box(const ZVRValue& list, int k) { return tovarin::rt::Element(Get(list, "checkbox_list"), k); }

// A tap's effect on box k: it flips itself and raises `change`; then the
// checklist's click handler runs, as the gesture controller runs it.
inline void Tick(const ZVRValue& list, int k) {
    const ZVRValue box = Box(list, k);
    Set(box, "value", B(!Truthy(Get(box, "value"))));
    Set(box, "change", B(true));
    tovarin::rt::ForEachWith(list, [](CInstance* i) {
        tovarin::rt::RunScript(ktl_Object_ob_course_event_details_list_of_tasks_Other_21, i);
    });
}

inline std::vector<double> Numbers(const ZVRValue& array) {
    std::vector<double> out;
    for (int i = 0; i < Length(array); ++i) out.push_back(Number(tovarin::rt::Element(array, i), -999));
    return out;
}

// The progress flags of a row's field 5.
inline std::vector<bool> Flags(const ZVRValue& course, int row) {
    const ZVRValue text = tovarin::rt::Element(tovarin::rt::Element(Get(course, "course_content"), row), 5);
    std::vector<bool> out;
    const ZVRValue list = apptest::Builtin("ds_list_create");
    apptest::Builtin("ds_list_read", {list, text});
    const int n = int(Number(apptest::Builtin("ds_list_size", {list})));
    for (int i = 0; i < n; ++i) out.push_back(Number(apptest::Builtin("ds_list_find_value", {list, N(i)})) == 1);
    apptest::Builtin("ds_list_destroy", {list});
    return out;
}

inline bool Alive(const ZVRValue& id) { return Number(apptest::Builtin("instance_exists", {id})) != 0; }

}  // namespace eventscene
