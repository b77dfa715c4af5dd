// The preferences window's layout: the page list at the left and the
// controls of all six pages beside it (each page is placed on every run,
// whichever is shown, so a page shown later stands in place). Labels drawn
// one line above a control leave E + 5 between it and the control above.
//
// Invariants: the minimum-slot row and the break columns stand below an
// open school-time clock face and move back up when both are closed; each
// break column is an open clock face plus 10 wide, its picker half a closed
// field in so that the open face starts on the column's edge.
#include <cmath>

#include "app/core/Calls.h"
#include "app/core/InstanceFields.h"
#include "app/dialog/LayoutPass.h"

using namespace tovarin::rt;

namespace tovarin::dialog {

namespace {

constexpr int kBreakColumns = 3;
constexpr int kGradesLayOut = 0;

// The column of the "User interface" page.
void UserInterfacePage(const LayoutFrame& f, CInstance* list, double n) {
    const double e = f.line;
    CInstance* accent = ControlOf(f.window, "accent_color_id");
    PutXY(accent, std::floor(n), Get(list, "y") + 3 * e);
    const double x = Get(accent, "x");
    CInstance* size = ControlOf(f.window, "font_size_id");
    PutXY(size, x, Get(accent, "y") + Get(accent, "h") + e + 5);
    CInstance* gamify = ControlOf(f.window, "gamify_id");
    PutXY(gamify, x, std::floor(Get(size, "y") + Get(size, "h") + 10));
    CInstance* dark = ControlOf(f.window, "dark_mode_id");
    PutXY(dark, x, std::floor(Get(gamify, "y") + Get(gamify, "h") + 10));
    CInstance* word = ControlOf(f.window, "terminology_id");
    PutXY(word, x, Get(dark, "y") + Get(dark, "h") + e + 5);
    PutXY(ControlOf(f.window, "terminology_info_id"), std::floor(Get(word, "x") + Get(word, "w") + 5), Get(word, "y"));
}

// The weekday row, the school hours, the minimum slot and the break columns.
void TimePage(const LayoutFrame& f, CInstance* list, double n) {
    const double e = f.line;
    CInstance* weekdays = ControlOf(f.window, "weekday_id");
    PutXY(weekdays, n, Get(list, "y") + 4 * e);
    const double left = Get(weekdays, "x");
    CInstance* start = ControlOf(f.window, "school_start_time_id");
    PutXY(start, std::floor(left + Get(start, "w_min") / 2), Get(weekdays, "y") + Get(weekdays, "h") + 2 * e + 5);
    CInstance* end = ControlOf(f.window, "school_end_time_id");
    PutXY(end, Get(start, "x") + Get(start, "w_min") + Width(f.window, " - "), Get(start, "y"));
    PutXY(ControlOf(f.window, "school_time_info_id"), std::floor(Get(end, "x") + Get(end, "w_min") + 5), Get(end, "y"));

    // Both pickers have the same sizes, so the end picker's measure both.
    CInstance* slot = ControlOf(f.window, "min_time_slot_id");
    double slotY = Get(end, "y") + Get(end, "h_min") + e + 5;
    if (Get(start, "mode") > 0 || Get(end, "mode") > 0) slotY += Get(end, "h_gap") + Get(end, "h");
    PutXY(slot, left, slotY);
    PutXY(ControlOf(f.window, "min_time_slot_info_id"), std::floor(Get(slot, "x") + Get(slot, "w") + 5),
          Get(slot, "y"));

    const ZVRValue enabled = FieldOf(f.window, "break_enabled_id");
    const ZVRValue durations = FieldOf(f.window, "break_duration_id");
    const ZVRValue starts = FieldOf(f.window, "break_start_time_id");
    double d = 0;
    for (int i = 0; i < kBreakColumns; ++i) {
        CInstance* box = InstanceOf(Element(enabled, i));
        PutXY(box, left + d, Get(slot, "y") + Get(slot, "h") + e + 5);
        CInstance* duration = InstanceOf(Element(durations, i));
        PutXY(duration, left + d, Get(box, "y") + Get(box, "h") + e + 5);
        CInstance* picker = InstanceOf(Element(starts, i));
        PutXY(picker, left + d + Get(picker, "w_min") / 2, Get(duration, "y") + Get(duration, "h") + e + 5);
        d += Get(picker, "w") + 10;
    }
}

// Three curve editors under each other, right of room for their scale.
void SkewPage(const LayoutFrame& f, CInstance* list) {
    const double e = f.line;
    CInstance* year = ControlOf(f.window, "skew_path_year_id");
    PutXY(year, std::floor(Get(list, "x") + Get(list, "w") + 10 + Width(f.window, "+50%")),
          std::floor(f.Top() + 10 * e));
    CInstance* course = ControlOf(f.window, "skew_path_course_id");
    PutXY(course, Get(year, "x"), Get(year, "y") + Get(year, "h") + 2 * e + 10);
    CInstance* week = ControlOf(f.window, "skew_path_week_id");
    PutXY(week, Get(year, "x"), Get(course, "y") + Get(course, "h") + 2 * e + 10);
    PutXY(ControlOf(f.window, "skew_path_info_id"), Get(year, "x") + Get(year, "w") + 5, Get(year, "y"));
}

// A column of check boxes E + 5 apart from `top`; the y of the last, or
// `top` less E + 5 for none.
double BoxColumn(const ZVRValue& boxes, double n, double top, double e, bool indentSecondAndThird) {
    double last = top - (e + 5);
    for (int i = 0; i < Length(boxes); ++i) {
        const double x = n + (indentSecondAndThird && (i == 1 || i == 2) ? e : 0);
        last = std::floor(top + (e + 5) * i);
        PutXY(InstanceOf(Element(boxes, i)), x, last);
    }
    return last;
}

}  // namespace

void LayOutPreferences(const LayoutFrame& f) {
    CInstance* list = ControlOf(f.window, "navigation_id");
    PutXY(list, std::floor(f.x) + 5, std::floor(f.Top()));
    const double n = Get(list, "x") + Get(list, "w") + 5;
    UserInterfacePage(f, list, n);
    TimePage(f, list, n);
    SkewPage(f, list);

    CInstance* grades = ControlOf(f.window, "grades_id");
    PutXY(grades, n, std::floor(f.Top()));
    UserEvent(grades, kGradesLayOut);

    const double e = f.line;
    const double lastShare = BoxColumn(FieldOf(f.window, "share_calendar_ids"), n, f.Top() + 5 * e, e, false);
    PutXY(ControlOf(f.window, "share_calendar_button_id"), n, lastShare + 2 * e);
    BoxColumn(FieldOf(f.window, "permissions_id"), n, f.Top() + 4 * e, e, true);
}

}  // namespace tovarin::dialog
