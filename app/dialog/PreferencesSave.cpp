// OK in the preferences: every setting taken from the controls of all six
// pages into the globals, the preferences file stored and the view planned
// afresh; with the time pickers' clock and the merge of the breaks.
//
// Invariants: the breaks are stored ordered by start with overlapping
// neighbours merged; a curve is stored as [x, y] points in the editor's
// point order; the permissions are stored as one boolean per box.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/dialog/DialogActions.h"
#include "app/dialog/DialogWindow.h"

using namespace tovarin::rt;

namespace {

// SavePreferences runs the Take functions one after another; each reads controls the window
// instance refers to by field name and writes what it finds into globals, or for sharing into
// record instances. The save script is passed no values, so all of them must finish before it
// runs. A missing control leaves its global as it was, but the breaks and permissions are rebuilt
// from whatever controls are present. PickerMinutes and SetPickerClock convert between a
// twelve-hour picker and minutes since midnight, the unit in which MergeBreaks combines the break
// rows.
constexpr int kBreakRows = 3;
constexpr int kBoxTicked = 0;
constexpr int kRowRecord = 2;
constexpr double kMinutesPerHour = 60, kHoursPerHalfDay = 12, kHalfDay = 720;

// Callers test the result for null, which is how an absent control is skipped.
CInstance* Control(CInstance* window, const char* name) { return InstanceOf(FieldOf(window, name)); }
CInstance* ControlAt(const ZVRValue& controls, int index) { return InstanceOf(Element(controls, index)); }

ZVRValue PickerValue(CInstance* picker) { return Num(tovarin::dialog::PickerMinutes(picker)); }

void TakeUserInterface(CInstance* window) {
    if (CInstance* picker = Control(window, "accent_color_id"))
        SetGlobal("accent",
                  Call(g_Func_make_color_hsv,
                       {FieldOf(picker, "hue"_held), FieldOf(picker, "saturation"_held), FieldOf(picker, "value"_held)},
                       window));
    if (CInstance* size = Control(window, "font_size_id")) {
        SetGlobal("font_size", FieldOf(size, "number"_held));
        // The script gets no size as an argument, so the global has to be set first.
        RunScript(ktl_Script_sc_fonts_set, window);
    }
    if (CInstance* gamify = Control(window, "gamify_id")) SetGlobal("gamify", FieldOf(gamify, "value"_held));
    if (CInstance* dark = Control(window, "dark_mode_id")) SetGlobal("dark_mode", FieldOf(dark, "value"_held));
    SetGlobal("terminology_course", FieldOf(window, "terminology_course"_held));
}

void TakeTimes(CInstance* window) {
    if (CInstance* grid = Control(window, "weekday_id")) {
        const ZVRValue boxes = FieldOf(grid, "boxes"_held);
        // The stored array is reused and only its first kDaysPerWeek entries are overwritten;
        // anything that is no array is replaced by an empty one.
        ZVRValue off = Global("weekday_off_default"_held);
        if (KIND_OF(&off) != KIND_ARRAY) off = Array({});
        // The meaning is inverted on the way: a ticked day is stored as false, not off.
        for (int i = 0; i < kDaysPerWeek; ++i)
            SetElement(off, i, ZVRValue::Bool(!Truthy(Element(Element(boxes, i), kBoxTicked))));
        SetGlobal("weekday_off_default", off);
    }
    if (CInstance* start = Control(window, "school_start_time_id"))
        SetGlobal("school_start_time_default", PickerValue(start));
    if (CInstance* end = Control(window, "school_end_time_id")) SetGlobal("school_end_time_default", PickerValue(end));
    if (CInstance* slot = Control(window, "min_time_slot_id")) SetGlobal("min_time_slot", FieldOf(slot, "number"_held));

    const ZVRValue enabled = FieldOf(window, "break_enabled_id"_held),
                   starts = FieldOf(window, "break_start_time_id"_held),
                   durations = FieldOf(window, "break_duration_id"_held);
    std::vector<tovarin::dialog::BreakRow> rows;
    for (int i = 0; i < kBreakRows; ++i) {
        CInstance* on = ControlAt(enabled, i);
        CInstance* start = ControlAt(starts, i);
        CInstance* length = ControlAt(durations, i);
        // A row counts only when it is switched on and all three of its controls exist. Skipped
        // rows leave no gap, so a position in the global does not tell which row a break came
        // from; with no row on, an empty array is stored.
        if (on && start && length && FlagField(on, "value"_held))
            rows.push_back({tovarin::dialog::PickerMinutes(start), NumberField(length, "number"_held)});
    }
    ZVRValue breaks = Array({});
    for (const double minute : tovarin::dialog::MergeBreaks(rows)) SetElement(breaks, Length(breaks), Num(minute));
    SetGlobal("breaks", breaks);
}

// A missing editor leaves the global alone, whereas an editor with an empty path overwrites it.
// The array is built new each time, so a shorter curve keeps no points of a longer one.
void TakeCurve(CInstance* window, const char* control, const char* global) {
    CInstance* editor = Control(window, control);
    if (!editor) return;
    const ZVRValue path = FieldOf(editor, "path"_held);
    const int count = int(Number(Call(g_Func_path_get_number, {path}, window)));
    // A curve with no points is stored as 0, as a curve never set.
    ZVRValue points = count > 0 ? Array({}) : Num(0);
    for (int i = 0; i < count; ++i)
        SetElement(points, i,
                   Array({Call(g_Func_path_get_point_x, {path, Num(i)}, window),
                          Call(g_Func_path_get_point_y, {path, Num(i)}, window)}));
    SetGlobal(global, points);
}

// Boxes and rows are paired by index alone, so both lists must stay in the same order. The value
// goes into the record found in the row, not into a global.
void TakeSharing(CInstance* window) {
    CInstance* controller = FirstInstance(kObjectPersistent);
    if (!controller) return;
    const ZVRValue rows = FieldOf(controller, "temp_list_of_ccs_ordered"_held);
    const ZVRValue boxes = FieldOf(window, "share_calendar_ids"_held);
    for (int i = 0; i < Length(rows); ++i) {
        CInstance* record = InstanceOf(Element(Element(rows, i), kRowRecord));
        CInstance* box = ControlAt(boxes, i);
        if (record && box) SetField(record, "share", FieldOf(box, "value"_held));
    }
}

void TakePermissions(CInstance* window) {
    const ZVRValue boxes = FieldOf(window, "permissions_id"_held);
    ZVRValue permissions = Array({});
    for (int i = 0; i < Length(boxes); ++i)
        if (CInstance* box = ControlAt(boxes, i))
            SetElement(permissions, Length(permissions), FieldOf(box, "value"_held));
    SetGlobal("permissions", permissions);
}

}  // namespace

namespace tovarin::dialog {

// The remainder turns hour 12 into 0 before the half day is added: 12:30 am gives 30, 12:30 pm
// gives 750 and 1:00 pm gives 780.
double PickerMinutes(CInstance* picker) {
    const double hour = NumberField(picker, "hour"_held), minute = NumberField(picker, "minute"_held);
    return std::fmod(hour, kHoursPerHalfDay) * kMinutesPerHour + minute + (FlagField(picker, "pm"_held) ? kHalfDay : 0);
}

void SetPickerClock(CInstance* picker, double minutes) {
    const double hours = std::floor(minutes / kMinutesPerHour);
    // Shifting by 11 before the remainder and adding 1 after it keeps the hour in 1 to 12: 0 hours
    // shows as 12, and 13 as 1.
    SetField(picker, "hour", Num(std::fmod(hours + kHoursPerHalfDay - 1, kHoursPerHalfDay) + 1));
    SetField(picker, "minute", Num(std::fmod(minutes, kMinutesPerHour)));
    SetField(picker, "pm", ZVRValue::Bool(hours >= kHoursPerHalfDay));
}

// The result is flat, start then end for each break, so break i sits at 2i and 2i + 1. The
// insertion handles at most three rows, as many as kBreakRows; a fourth would simply be appended,
// out of order.
std::vector<double> MergeBreaks(const std::vector<BreakRow>& rows) {
    std::vector<double> l;
    for (const BreakRow& row : rows) {
        const double s = row.start, e = row.start + row.minutes;
        const size_t count = l.size() / 2;
        size_t at = l.size();  // appended unless it starts before a kept break
        if (count == 1 && s < l[0]) at = 0;
        // With 600-630 and 700-730 kept, a start of 650 goes in at index 2 and a start of 500 at
        // index 0. An equal start goes after the one already kept.
        if (count == 2 && s < l[2]) at = s < l[0] ? 0 : 2;
        l.insert(l.begin() + long(at), {s, e});
    }
    // The third into the second first, then the second into the first.
    if (l.size() > 4 && l[4] <= l[3]) {
        // The larger end is taken because the later break may finish inside the earlier one. For
        // 600-630, 620-660 and 650-700 this makes the second 620-700, and the next step then
        // carries 700 into the first, leaving 600-700.
        l[3] = std::max(l[3], l[5]);
        l.erase(l.begin() + 4, l.begin() + 6);
    }
    // The comparison includes equality, so breaks that only touch, such as 600-630 and 630-640,
    // also become one.
    if (l.size() > 2 && l[2] <= l[1]) {
        l[1] = std::max(l[1], l[3]);
        l.erase(l.begin() + 2, l.begin() + 4);
    }
    return l;
}

void SavePreferences(CInstance* window) {
    TakeUserInterface(window);
    TakeTimes(window);
    TakeCurve(window, "skew_path_year_id", "skew_year");
    TakeCurve(window, "skew_path_course_id", "skew_course");
    TakeCurve(window, "skew_path_week_id", "skew_week");
    TakeSharing(window);
    TakePermissions(window);
    RunScript(ktl_Script_sc_save_preferences, window);
    // The flag is set before ReturnToView, so it already holds when the view comes back.
    if (CInstance* holder = FirstInstance(kObjectPersistentEvents))
        SetField(holder, "uninitiated", ZVRValue::Bool(true));
    ReturnToView(window);
}

}  // namespace tovarin::dialog
