// The controls of the preferences window's six pages, all made at once when
// the window opens (which page shows them is the page list's business), each
// with its first value from the current settings: user interface, global
// times with the three breaks, the three workload curves, grading, the
// shared calendars and the student permissions.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/CalendarUnits.h"
#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/dialog/DialogWindow.h"

using namespace tovarin::rt;

namespace {

using namespace tovarin::dialog;

constexpr int kBreaks = 3;
constexpr int kPermissions = 10;
constexpr int kMinutesPerHour = 60, kHoursPerHalfDay = 12;
constexpr int kColumnX = 0, kColumnY = 1;
// The x written into a row of the points grid that holds no point. Real points lie from 0 to the
// graph's width, so a negative x cannot be mistaken for one.
constexpr double kNoPoint = -1;
constexpr int kCurveRebuild = 0;
constexpr double kTerminologyCharacters = 20;
// Positions inside one row of the calendar list: the name shown on the box, and the record that
// holds its share flag and colour. Position 1 is not read here.
constexpr int kRowName = 0, kRowRecord = 2;

// A break that is not set yet: its length, and its start as hour, minute, pm.
struct BreakDefault {
    double minutes, hour, minute;
    bool pm;
};
// Each entry is length, hour, minute, pm, so the first one proposes 30 minutes from 10:15 am and
// the second 60 minutes from 12:00 pm. The hour is already on the 12-hour clock and goes to the
// picker as it stands.
constexpr BreakDefault kBreakDefaults[kBreaks] = {{30, 10, 15, false}, {60, 12, 0, true}, {30, 2, 15, true}};

ZVRValue Yes() { return ZVRValue::Bool(true); }
// Without a controller instance the result is an empty value, which callers pass on as the colour
// without a check.
ZVRValue WindowColour() {
    CInstance* controller = FirstInstance(kObjectPersistent);
    return controller ? FieldOf(controller, "window_color"_held) : ZVRValue{};
}

// The new control is stored in the window field `name`, and the layout finds it again through that
// same field name, so the two must change together.
ZVRValue Make(CInstance* window, int object, const char* name) {
    const ZVRValue control = MakeControl(window, object);
    SetField(window, name, control);
    return control;
}

void Put(const ZVRValue& control, const char* name, const ZVRValue& value) {
    SetInstanceVariable(control, name, value);
}

ZVRValue Info(CInstance* window, const char* name, const char* description) {
    const ZVRValue info = Make(window, kObjectInfo, name);
    Put(info, "description", Text(description));
    return info;
}

// Unlike Make, this stores nothing in the window: the caller must keep the returned box in a field
// or an array, or the layout cannot reach it. The value is reduced to a plain true or false, so
// settings held as numbers work too.
ZVRValue Checkbox(CInstance* window, const std::string& text, const ZVRValue& value, const ZVRValue& accent) {
    const ZVRValue box = MakeControl(window, kObjectCheckbox);
    Put(box, "text", Text(text));
    Put(box, "value", ZVRValue::Bool(Truthy(value)));
    // Runs after the text is set, because the box is fitted to its label.
    FitCheckbox(box);
    Put(box, "color_accent", accent);
    return box;
}

// Minutes after midnight on a 12-hour clock.
void SetClock(const ZVRValue& picker, double minutes) {
    // A fraction of a minute is dropped.
    const int m = int(minutes);
    const int hours = m / kMinutesPerHour;
    // Adding 11 before the remainder and 1 after it maps hours 0 and 12 to 12 rather than 0. For
    // 870 minutes, hours is 14, (14 + 11) % 12 + 1 gives 2, the minute is 30 and pm is true; for
    // 15 minutes the picker shows 12:15 am.
    Put(picker, "hour", Num(((hours + kHoursPerHalfDay - 1) % kHoursPerHalfDay) + 1));
    Put(picker, "minute", Num(m % kMinutesPerHour));
    Put(picker, "pm", ZVRValue::Bool(hours >= kHoursPerHalfDay));
}

void BuildUserInterface(CInstance* window) {
    const double line = LineHeight();
    const ZVRValue colour = WindowColour();
    const ZVRValue picker = Make(window, kObjectColourPicker, "accent_color_id");
    // Sizes follow the text's line height at the time the window is built: with a line of 20 the
    // picker is 240 by 25.
    Put(picker, "w", Num(line * 12));
    Put(picker, "h", Num(line + 5));
    Put(picker, "hue", Call(g_Func_colour_get_hue, {Global("accent"_held)}, window));
    Put(picker, "saturation", Global("accent_saturation"_held));
    Put(picker, "value", Global("accent_value"_held));
    Put(picker, "selection_color", Global("primary_inverse"_held));

    // Its `change` makes the window's step apply the size on its first poll.
    const ZVRValue size = Make(window, kObjectCounter, "font_size_id");
    Put(size, "number", Global("font_size"_held));
    Put(size, "number_min", Num(kSmallestFontSize));
    Put(size, "number_max", Num(kLargestFontSize));
    Put(size, "change", Yes());

    SetField(window, "gamify_id", Checkbox(window, "Celebrate on task completion", Global("gamify"_held), colour));
    SetField(window, "dark_mode_id", Checkbox(window, "Dark mode", Global("dark_mode"_held), colour));

    const ZVRValue word = Make(window, kObjectTextLine, "terminology_id");
    // The word comes from the window's own field and not from a global; the curve and permission
    // labels are built from the same field.
    Put(word, "text_actual", FieldOf(window, "terminology_course"_held));
    Put(word, "text_initial", Text("Terminology"));
    Put(word, "type", Text("letters"));
    Put(word, "maximum_characters", Num(kTerminologyCharacters));
    Put(word, "color_accent", colour);
    Info(window, "terminology_info_id", "Course, Subject, Curriculum, etc.");
}

void BuildTimes(CInstance* window) {
    const ZVRValue colour = WindowColour();
    const ZVRValue weekdays = Make(window, kObjectCheckboxes, "weekday_id");
    // The setting marks days off while a ticked box means a working day, so the flag is negated: a
    // day stored as off gets an empty box. Each entry of `boxes` is ticked, letter, colour, in
    // that order.
    const ZVRValue off = Global("weekday_off_default"_held), letters = Global("weekday_letter"_held);
    ZVRValue boxes = Array({});
    for (int i = 0; i < kDaysPerWeek; ++i)
        SetElement(boxes, i, Array({ZVRValue::Bool(!Truthy(Element(off, i))), Element(letters, i), colour}));
    Put(weekdays, "boxes", boxes);

    const ZVRValue slot = Make(window, kObjectCounter, "min_time_slot_id");
    Put(slot, "number", Global("min_time_slot"_held));
    Put(slot, "number_min", Num(5));
    Put(slot, "number_max", Num(60));
    Put(slot, "increment", Num(5));
    Info(window, "min_time_slot_info_id",
         "If there is a gap in your schedule smaller than this amount of time, no school work will be scheduled "
         "during that time. This allows breathing room between scheduled events.");

    // A flat list of start and end pairs in minutes after midnight. With {615, 645, 720, 780} the
    // length is 4, so breaks 0 and 1 exist (4 >= 2, 4 >= 4) and break 2 does not (4 < 6) and takes
    // its defaults.
    const ZVRValue breaks = Global("breaks"_held);
    ZVRValue enabled = Array({}), durations = Array({}), starts = Array({});
    for (int i = 0; i < kBreaks; ++i) {
        const bool exists = Length(breaks) >= 2 * (i + 1);
        // Both numbers count only when `exists` is true; for a missing break they are read but
        // never used.
        const double start = Number(Element(breaks, 2 * i)), end = Number(Element(breaks, 2 * i + 1));
        // A missing break still gets all three controls, with an empty box beside the proposed
        // length and start.
        SetElement(enabled, i, Checkbox(window, "Enable", ZVRValue::Bool(exists), colour));
        const ZVRValue duration = MakeControl(window, kObjectCounter);
        SetElement(durations, i, duration);
        // Only start and end are stored, so the length is their difference: 615 to 645 shows 30.
        Put(duration, "number", Num(exists ? end - start : kBreakDefaults[i].minutes));
        Put(duration, "number_min", Num(5));
        Put(duration, "number_max", Num(120));
        Put(duration, "increment", Num(5));
        const ZVRValue time = MakeControl(window, kObjectTimePicker);
        SetElement(starts, i, time);
        if (exists) {
            SetClock(time, start);
        } else {
            Put(time, "hour", Num(kBreakDefaults[i].hour));
            Put(time, "minute", Num(kBreakDefaults[i].minute));
            Put(time, "pm", ZVRValue::Bool(kBreakDefaults[i].pm));
        }
        Put(time, "color_accent", colour);
    }
    // The three arrays run in parallel: index i in each belongs to the same break, and the layout
    // builds one column from the three entries at i.
    SetField(window, "break_enabled_id", enabled);
    SetField(window, "break_duration_id", durations);
    SetField(window, "break_start_time_id", starts);

    const ZVRValue schoolStart = Make(window, kObjectTimePicker, "school_start_time_id");
    SetClock(schoolStart, Number(Global("school_start_time_default"_held)));
    Put(schoolStart, "color_accent", colour);
    const ZVRValue schoolEnd = Make(window, kObjectTimePicker, "school_end_time_id");
    SetClock(schoolEnd, Number(Global("school_end_time_default"_held)));
    Put(schoolEnd, "color_accent", colour);
    Info(window, "school_time_info_id", "This will also set the zoom level of the day view.");
}

// A curve editor's points from a stored curve, stretched so that its last
// point ends at the graph's right edge; a curve never set is a flat line.
void LoadCurve(CInstance* window, const ZVRValue& path, const ZVRValue& curve) {
    // The caller must set the editor's `w` first, since it is read here both to stretch a stored
    // curve and to place the end of a flat one.
    CInstance* target = InstanceOf(path);
    if (!target) return;
    const ZVRValue grid = FieldOf(target, "points"_held);
    const double w = NumberField(target, "w"_held);
    const int rows = int(NumberField(target, "points_max"_held));
    // Writes one point as a grid row, x in column 0 and y in column 1.
    const auto set = [&](int row, double x, const ZVRValue& y) {
        Call(g_Func_ds_grid_set, {grid, Num(kColumnX), Num(row), Num(x)}, window);
        Call(g_Func_ds_grid_set, {grid, Num(kColumnY), Num(row), y}, window);
    };
    if (Truthy(Call(g_Func_is_array, {curve}, window))) {
        const int count = Length(curve);
        // Points are expected in order of x, so the last one sets the scale. With a stored last x
        // of 300 and a graph 600 wide the scale is 2, and a point at 150 moves to 300; the y
        // values are not scaled.
        const double last = Number(Element(Element(curve, count - 1), 0));
        // A curve whose last point has x = 0 cannot be stretched: its points stay.
        const double scale = last == 0 ? 1 : w / last;
        for (int i = 0; i < count; ++i) {
            const ZVRValue point = Element(curve, i);
            set(i, Number(Element(point, 0)) * scale, Element(point, 1));
        }
    } else {
        set(0, 0, Num(0));
        // A flat line needs just the first and last rows; those between are marked as holding no
        // point. With 5 rows, rows 0 and 4 are the ends and rows 1 to 3 get x = -1.
        for (int i = 1; i < rows - 1; ++i) set(i, kNoPoint, Num(0));
        set(rows - 1, w, Num(0));
    }
    // The points were written straight into the grid, so the editor's rebuild must come after the
    // last of them.
    RunUserEvent(path, kCurveRebuild);
}

// The tick count matches the span the labels name: 12 for the months of a year, 7 for the days of
// a week.
void Axes(const ZVRValue& path, const std::string& start, const char* middle, const std::string& end, double ticks) {
    Put(path, "y_axis", Text(""));
    Put(path, "x_axis_start", Text(start));
    Put(path, "x_axis_middle", Text(middle));
    Put(path, "x_axis_end", Text(end));
    Put(path, "x_axis_ticks", Num(ticks));
}

void BuildCurves(CInstance* window, const std::string& word) {
    const ZVRValue list = FieldOf(window, "navigation_id"_held);
    // The page list must already exist, as its width is taken off here together with four text
    // lines and 20 pixels. For a window of 800, a list of 160 and a line of 20, the graph is 800 -
    // (160 + 80 + 20) = 540 wide.
    const double w = NumberField(window, "w"_held) - (Number(InstanceVariable(list, "w")) + LineHeight() * 4 + 20);
    const ZVRValue year = Make(window, kObjectPath, "skew_path_year_id");
    Put(year, "w", Num(w));
    LoadCurve(window, year, Global("skew_year"_held));
    Axes(year, "January", "June/July", "December", 12);

    const ZVRValue course = Make(window, kObjectPath, "skew_path_course_id");
    // Taken from the year's editor so that all three graphs have the same width; like there, it
    // must precede LoadCurve.
    Put(course, "w", InstanceVariable(year, "w"));
    LoadCurve(window, course, Global("skew_course"_held));
    Axes(course, word + " start", "Middle", word + " end", 2);

    const ZVRValue week = Make(window, kObjectPath, "skew_path_week_id");
    Put(week, "w", InstanceVariable(year, "w"));
    LoadCurve(window, week, Global("skew_week"_held));
    Axes(week, "Sunday", "Wednesday", "Saturday", 7);
    Info(window, "skew_path_info_id",
         "Click and drag any point on the graph to adjust. Double click an existing point to reset it to the middle. "
         "Drag it off the graph to the right to delete it.");
}

void BuildSharing(CInstance* window) {
    ZVRValue boxes = Array({});
    SetField(window, "share_calendar_ids", boxes);
    CInstance* controller = FirstInstance(kObjectPersistent);
    const ZVRValue rows = controller ? FieldOf(controller, "temp_list_of_ccs_ordered"_held) : ZVRValue{};
    for (int i = 0; i < Length(rows); ++i) {
        const ZVRValue row = Element(rows, i);
        const ZVRValue record = Element(row, kRowRecord);
        // A row may name a record that has no live instance. Its box is still made, so that box i
        // keeps matching row i, but it is unticked and takes the window's colour.
        const bool known = InstanceOf(record) != nullptr;
        SetElement(boxes, i,
                   Checkbox(window, TextOf(Element(row, kRowName)),
                            known ? InstanceVariable(record, "share") : ZVRValue::Bool(false),
                            known ? InstanceVariable(record, "color") : WindowColour()));
    }
    // Stored again now that the array is filled; the earlier store leaves the field holding an
    // array while the boxes are being made.
    SetField(window, "share_calendar_ids", boxes);
    const ZVRValue button = Make(window, kObjectButton, "share_calendar_button_id");
    Put(button, "text", Text("Copy Calendar Link"));
    FitButton(button);
    Put(button, "color", WindowColour());
}

void BuildPermissions(CInstance* window, const std::string& word) {
    // Lower case because the word mostly stands inside a label: "Course" gives "Add course" and
    // "Change course order".
    const std::string term = TextOf(Call(g_Func_string_lower, {Text(word)}, window));
    // The position of a text is its index in the stored permissions, so inserting or reordering
    // texts would attach saved flags to other labels. The layout also indents the boxes at 1 and 2
    // beneath the first.
    const std::string texts[kPermissions] = {"Add " + term,
                                             "Edit " + term,
                                             "Change due dates",
                                             "Global time settings",
                                             "Skew workload",
                                             "Edit/create No School events",
                                             "Edit/create notes",
                                             "Add/delete calendars",
                                             "Change " + term + " order",
                                             "Show/hide a calendar or " + term + " or partial due dates"};
    const ZVRValue permissions = Global("permissions"_held);
    ZVRValue boxes = Array({});
    for (int i = 0; i < kPermissions; ++i)
        SetElement(boxes, i, Checkbox(window, texts[i], Element(permissions, i), WindowColour()));
    SetField(window, "permissions_id", boxes);
}

}  // namespace

namespace tovarin::dialog {

void BuildPreferencesControls(CInstance* window) {
    // Kept in the user's own capitals for the curve labels, such as "Course start";
    // BuildPermissions lowers its own copy.
    const std::string word = TextOf(FieldOf(window, "terminology_course"_held));
    BuildUserInterface(window);
    BuildTimes(window);
    BuildCurves(window, word);
    // The editor fills itself from the grade ranges.
    Make(window, kObjectGradeRanges, "grades_id");
    BuildSharing(window);
    BuildPermissions(window, word);
    // Layout comes last because it looks up the controls of every page through the window fields
    // filled above, whichever page is shown.
    RunUserEvent(Me(window), kEventLayout);
}

}  // namespace tovarin::dialog
