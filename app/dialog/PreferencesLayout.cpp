// The preferences window's layout: the page list at the left and the
// controls of all six pages beside it (each page is placed on every run,
// whichever is shown, so a page shown later stands in place). Labels drawn
// one line above a control leave E + 5 between it and the control above.
//
// A page's first control stands below the page's explanation, however many
// lines that wraps to in a narrow window; break columns that do not fit side
// by side start a new row. A page taller than the window's page area (the
// title strip's foot down to 5 above the foot buttons) scrolls: its
// controls and texts move by the window's `draw_y_offset`, a scroll bar at
// the window's right edge (and the wheel over the window) moves it, the
// texts wrap and the controls end short of the bar, and the controls not
// wholly in the page area sleep, so none lies over the title strip, the
// buttons or the bar.
//
// Invariants: the minimum-slot row and the break columns stand below an
// open school-time clock face and move back up when both are closed; each
// break column is an open clock face plus 10 wide (wider only when its
// labels are), its picker half a closed field in so that the open face
// starts on the column's edge; the offset
// lies between the page's overflow (negative) and 0, and is 0 for a page
// that fits.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/InstanceFields.h"
#include "app/dialog/DialogDrawing.h"
#include "app/dialog/DialogWindow.h"
#include "app/dialog/LayoutPass.h"

using namespace tovarin::rt;

namespace tovarin::dialog {

namespace {

constexpr int kBreakColumns = 3;
constexpr int kGradesLayOut = 0;
constexpr int kScrollbarLayOut = 0;

// The labels drawn over a break column's duration counter and its picker.
constexpr const char* kDurationLabel = "Duration (minutes):";
constexpr const char* kBreakTimeLabel = "Break time:";

// What the pages are laid out against in one run.
struct Page {
    double top;    // floor(T) moved by the scroll offset
    double right;  // the right edge content may reach
    double wrap;   // the width the explanations wrap at
    std::string course;
    bool scrolls = false;  // the page's scroll bar stands in its right margin
};

// The y of a page's first control: the page's own figure, or lower when the
// explanation above it wraps to more lines (then a label line and 5 pixels
// above a labelled control; an unlabelled one follows the text's last line,
// as the page's own figure has it).
double BelowIntro(const LayoutFrame& f, const Page& p, const std::string& page, double own, bool labelled) {
    const std::string intro = PreferencesIntro(page, p.course);
    const double below = p.top + WrappedHeight(f.window, intro, p.wrap) + (labelled ? f.line + 5 : 0);
    return std::max(own, below);
}

double Bottom(CInstance* c) { return Get(c, "y") + Get(c, "h"); }
// A time picker's field, and its clock face below it while open.
double PickerBottom(CInstance* picker) {
    double b = Get(picker, "y") + Get(picker, "h_min");
    if (Get(picker, "mode") > 0) b += Get(picker, "h_gap") + Get(picker, "h");
    return b;
}

// The column of the "User interface" page; the bottom of its content.
double UserInterfacePage(const LayoutFrame& f, const Page& p, double n) {
    const double e = f.line;
    CInstance* accent = ControlOf(f.window, "accent_color_id");
    PutXY(accent, std::floor(n), BelowIntro(f, p, "User interface", p.top + 3 * e, true));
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
    return Bottom(word);
}

// The weekday row, the school hours, the minimum slot and the break columns;
// the bottom of its content.
double TimePage(const LayoutFrame& f, const Page& p, double n) {
    const double e = f.line;
    CInstance* weekdays = ControlOf(f.window, "weekday_id");
    PutXY(weekdays, n, BelowIntro(f, p, "Global time settings", p.top + 4 * e, true));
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
    double d = 0, rowTop = Get(slot, "y") + Get(slot, "h") + e + 5, rowBottom = rowTop;
    // A column is as wide as an open clock face, or as its widest label or
    // control when that is wider (a large text), plus 10: a label never runs
    // into the next column or its separator.
    const double labels = std::max(Width(f.window, kDurationLabel), Width(f.window, kBreakTimeLabel));
    for (int i = 0; i < kBreakColumns; ++i) {
        CInstance* box = InstanceOf(Element(enabled, i));
        CInstance* duration = InstanceOf(Element(durations, i));
        CInstance* picker = InstanceOf(Element(starts, i));
        const double column = std::max({Get(picker, "w"), labels, Get(box, "w"), Get(duration, "w")});
        // A column that would pass the right edge starts a row of its own.
        if (d > 0 && left + d + column > p.right) {
            d = 0;
            rowTop = rowBottom + e + 5;
        }
        PutXY(box, left + d, rowTop);
        PutXY(duration, left + d, Get(box, "y") + Get(box, "h") + e + 5);
        PutXY(picker, left + d + Get(picker, "w_min") / 2, Get(duration, "y") + Get(duration, "h") + e + 5);
        rowBottom = std::max(rowBottom, PickerBottom(picker));
        d += column + 10;
    }
    return std::max({rowBottom, PickerBottom(start), PickerBottom(end)});
}

// Three curve editors under each other, right of room for their scale; the
// bottom of the last.
double SkewPage(const LayoutFrame& f, const Page& p, CInstance* list) {
    const double e = f.line;
    CInstance* year = ControlOf(f.window, "skew_path_year_id");
    PutXY(year, std::floor(Get(list, "x") + Get(list, "w") + 10 + Width(f.window, "+50%")),
          std::floor(BelowIntro(f, p, "Skew workload", p.top + 10 * e, true)));
    CInstance* course = ControlOf(f.window, "skew_path_course_id");
    PutXY(course, Get(year, "x"), Get(year, "y") + Get(year, "h") + 2 * e + 10);
    CInstance* week = ControlOf(f.window, "skew_path_week_id");
    PutXY(week, Get(year, "x"), Get(course, "y") + Get(course, "h") + 2 * e + 10);
    // Beside the year's graph; with the page's scroll bar in the margin, no
    // further right than the icon keeps clear of it.
    double infoX = Get(year, "x") + Get(year, "w") + 5;
    if (p.scrolls) infoX = std::min(infoX, p.right - Number(Call(g_Func_sprite_get_width, {Num(kSpriteInfo)})));
    PutXY(ControlOf(f.window, "skew_path_info_id"), infoX, Get(year, "y"));
    return Bottom(week);
}

// A check box no wider than what is left of the page at its x: a label too
// long for a narrow window is cut rather than run past the window's edge.
// Its surface is made again at the new width.
void KeepWithin(CInstance* box, double right) {
    const double room = std::floor(right - Get(box, "x"));
    if (!box || Get(box, "w") <= room) return;
    Put(box, "w", room);
    const ZVRValue surface = FieldOf(box, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, box);
    SetField(box, "update", ZVRValue::Bool(true));
}

// A column of check boxes E + 5 apart from `top`; the y of the last, or
// `top` less E + 5 for none.
double BoxColumn(const ZVRValue& boxes, double n, double top, double e, bool indentSecondAndThird, double right) {
    double last = top - (e + 5);
    for (int i = 0; i < Length(boxes); ++i) {
        const double x = n + (indentSecondAndThird && (i == 1 || i == 2) ? e : 0);
        last = std::floor(top + (e + 5) * i);
        CInstance* box = InstanceOf(Element(boxes, i));
        PutXY(box, x, last);
        KeepWithin(box, right);
    }
    return last;
}

// Every page placed from the (scrolled) top; the bottom of the shown page's
// content.
double LayOutPages(const LayoutFrame& f, const Page& p, CInstance* list, const std::string& shown) {
    const double n = Get(list, "x") + Get(list, "w") + 5;
    const double e = f.line;
    double bottom[6] = {};
    bottom[0] = UserInterfacePage(f, p, n);
    bottom[1] = TimePage(f, p, n);
    bottom[2] = SkewPage(f, p, list);

    CInstance* grades = ControlOf(f.window, "grades_id");
    PutXY(grades, n, std::floor(p.top));
    UserEvent(grades, kGradesLayOut);
    bottom[3] = Bottom(grades);

    const double shareTop = BelowIntro(f, p, "Share Calendar", p.top + 5 * e, false);
    const double lastShare = BoxColumn(FieldOf(f.window, "share_calendar_ids"), n, shareTop, e, false, p.right);
    CInstance* share = ControlOf(f.window, "share_calendar_button_id");
    PutXY(share, n, lastShare + 2 * e);
    bottom[4] = Bottom(share);
    const ZVRValue permissions = FieldOf(f.window, "permissions_id");
    const double last =
        BoxColumn(permissions, n, BelowIntro(f, p, "Student Permissions", p.top + 4 * e, false), e, true, p.right);
    bottom[5] = last + Get(InstanceOf(Element(permissions, Length(permissions) - 1)), "h");

    const std::string names[] = {"User interface", "Global time settings", "Skew workload",
                                 "Grading",        "Share Calendar",       "Student Permissions"};
    for (int i = 0; i < 6; ++i)
        if (names[i] == shown) return bottom[i];
    return p.top;
}

// The page's scroll bar, made when the page has none.
CInstance* PageScrollbar(const LayoutFrame& f) {
    CInstance* bar = ControlOf(f.window, "page_scrollbar_id");
    if (bar) return bar;
    bar = InstanceOf(MakeControl(f.window, kObjectScrollbar));
    if (!bar) return nullptr;
    SetField(f.window, "page_scrollbar_id", Me(bar));
    SetField(bar, "parent_id", Me(f.window));
    return bar;
}

// The page's scroll bar while the page overflows; gone when it fits.
void KeepScrollbar(const LayoutFrame& f, bool scrolls, double top, double height) {
    CInstance* bar = ControlOf(f.window, "page_scrollbar_id");
    if (!scrolls) {
        if (bar) Call(g_Func_instance_destroy, {Me(bar)}, f.window);
        SetField(f.window, "page_scrollbar_id", Num(kNoInstance));
        return;
    }
    bar = PageScrollbar(f);
    if (!bar) return;
    PutXY(bar, f.x + f.w - Get(bar, "w") - 3, top);
    Put(bar, "h", height);
    UserEvent(bar, kScrollbarLayOut);
}

// The shown page's controls wholly inside the page area are awake, the
// others asleep (an open clock face stays awake while it is used).
void SleepOutOfView(CInstance* window, const std::string& shown, double top, double bottom) {
    for (const ZVRValue& id : PreferencesPageControls(window, shown)) {
        CInstance* c = InstanceOf(id);
        if (!c) continue;
        const bool picker = Number(BuiltinVariable("object_index"_held, c), -1) == kObjectTimePicker;
        const double y = Get(c, "y"), h = picker ? Get(c, "h_min") : Get(c, "h");
        const bool inView = (picker && Get(c, "mode") > 0) || (y >= top && y + h <= bottom);
        Call(inView ? g_Func_instance_activate_object : g_Func_instance_deactivate_object, {id}, window);
    }
}

}  // namespace

double ScrollbarMargin(CInstance* bar) { return bar ? Get(bar, "w") : 0; }

double PreferencesTextWidth(CInstance* window) {
    CInstance* list = ControlOf(window, "navigation_id");
    const double width = Get(window, "w") - Get(list, "w") - 15;
    if (!FlagField(window, "page_scrolls"_held)) return width;
    return width - ScrollbarMargin(ControlOf(window, "page_scrollbar_id"));
}

void LayOutPreferences(const LayoutFrame& f) {
    CInstance* list = ControlOf(f.window, "navigation_id");
    PutXY(list, std::floor(f.x) + 5, std::floor(f.Top()));
    const std::string shown = ShownPreferencesPage(f.window);
    const double pageTop = std::floor(f.Top());
    // 5 above the foot buttons, which stand 5 above the window's bottom.
    const double pageBottom = std::floor(f.y + f.h - f.mid - 10);
    const double view = pageBottom - pageTop;
    Page p{pageTop, f.x + f.w - 5, f.w - Get(list, "w") - 15,
           TextOf(Call(g_Func_string_lower, {FieldOf(f.window, "terminology_course")}, f.window))};
    double offset = std::min(0.0, NumberField(f.window, "draw_y_offset"));
    p.top = pageTop + offset;
    double content = LayOutPages(f, p, list, shown) - p.top + 5;
    const bool scrolls = !shown.empty() && content > view;
    if (scrolls) {
        // The scroll bar takes the page's right margin: the texts wrap and
        // the controls end short of it (a narrower page is no shorter, so it
        // still scrolls).
        p.scrolls = true;
        const double margin = ScrollbarMargin(PageScrollbar(f));
        p.right -= margin;
        p.wrap -= margin;
        content = LayOutPages(f, p, list, shown) - p.top + 5;
    }
    const double fitted = scrolls ? std::floor(std::clamp(offset, view - content, 0.0)) : 0;
    if (fitted != offset) {
        offset = fitted;
        p.top = pageTop + offset;
        LayOutPages(f, p, list, shown);
    }
    SetField(f.window, "draw_y_offset", Num(offset));
    SetField(f.window, "surface_total_h", Num(scrolls ? content : view));
    SetField(f.window, "page_scrolls", ZVRValue::Bool(scrolls));
    SetField(f.window, "page_top", Num(pageTop));
    SetField(f.window, "page_bottom", Num(pageBottom));
    KeepScrollbar(f, scrolls, pageTop, view);
    if (!shown.empty()) SleepOutOfView(f.window, shown, pageTop, pageBottom);
}

}  // namespace tovarin::dialog
