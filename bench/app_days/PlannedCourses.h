// What the days benchmarks make alike: courses planned over the days shown,
// each with rows of one task whose progress the list text gives, free time
// and equal weights on every day, and the sidebar's row of it.
#pragma once

#include <initializer_list>

#include "app/core/Calls.h"
#include "tests/app/harness/Harness.h"

namespace daysbench {

using namespace tovarin::rt;

// A list of the numbers (the caller's to destroy, or the game's).
inline ZVRValue NumberList(std::initializer_list<double> values) {
    const ZVRValue list = Call(g_Func_ds_list_create, {});
    for (double v : values) Call(g_Func_ds_list_add, {list, ZVRValue{v}});
    return list;
}

// The progress text of a task list whose first task is open and second done.
inline ZVRValue OpenThenDoneProgress() {
    const ZVRValue progress = Call(g_Func_ds_list_create, {});
    Call(g_Func_ds_list_add, {progress, ZVRValue::Bool(false), ZVRValue::Bool(true)});
    const ZVRValue text = Call(g_Func_ds_list_write, {progress});
    Call(g_Func_ds_list_destroy, {progress});
    return text;
}

// Makes the c-th course instance one of `rows` rows planned over `days` days
// from `first` (free 9:00 to 12:00 and 12:30 to 16:00 each day), scheduled
// automatically but every third one by hand, `backOnTrackDays` to get back on
// track; its row of the sidebar's list.
inline ZVRValue PlanCourse(const ZVRValue& course, int c, double first, int days, int rows,
                           const ZVRValue& progressText, double backOnTrackDays) {
    ZVRValue content = Array({}), free = Array({}), weights = Array({});
    for (int r = 0; r < rows; ++r)
        SetElement(content, r,
                   Array({Text("Item"), Text("Read the chapter"), ZVRValue{60.0}, ZVRValue{-1.0}, ZVRValue{0.0},
                          progressText, ZVRValue{-1.0}, ZVRValue{0.0}, Text(""), ZVRValue{-1.0}, Text(""),
                          ZVRValue{-1.0}, ZVRValue{0.0}, ZVRValue{0.0}}));
    for (int d = 0; d < days; ++d) {
        SetElement(free, d, NumberList({540, 720, 750, 960}));
        SetElement(weights, d, ZVRValue{1.0});
    }
    SetInstanceVariable(course, "course_content", content);
    SetInstanceVariable(course, "time_free_array", free);
    SetInstanceVariable(course, "time_free_array_skew", weights);
    SetInstanceVariable(course, "course_start", ZVRValue{first + c});
    SetInstanceVariable(course, "course_end", ZVRValue{first + days - 10});
    SetInstanceVariable(course, "schedule_type", Text(c % 3 ? "automatic" : "manual"));
    SetInstanceVariable(course, "days_to_get_back_on_track", ZVRValue{backOnTrackDays});
    SetInstanceVariable(course, "show", ZVRValue::Bool(true));
    SetInstanceVariable(course, "order", ZVRValue{double(c)});
    SetInstanceVariable(course, "course_name", Text("Course"));
    SetInstanceVariable(course, "course_weekdays", Global("weekday_off_default"));
    SetInstanceVariable(course, "course_end_time", ZVRValue{960.0});
    SetInstanceVariable(course, "course_assignments_per_day", ZVRValue{2.0});
    return Array({ZVRValue{1.0}, Text("course"), course});
}

}  // namespace daysbench
