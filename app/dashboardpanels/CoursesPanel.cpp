// The dashboard's course list (`sc_draw_dashboard_courses`), the content
// script of a "courses" panel: the courses grouped by student, each with
// its date range, and the course's edit button placed at the panel's right
// beside its line.
//
// The panel is fed directly, as no view makes one: `courses_array` of the
// panel (else of the dashboard screen) holds rows [unused, sidebar row
// index, course name, start date, end date], one student's rows together;
// `edit_id` of the panel holds one edit button per row, in the same order.
//
// Invariants: a heading is drawn whenever the row's student differs from
// the one before (none before a first row of student -1); a course line
// wraps inside `w` - indent - 10 and the next line starts below all of it
// plus 5; the buttons are placed in room coordinates and scroll with their
// lines; a missing button or a date that is no number is skipped, never an
// error. The result is the y below the last line, the start y when empty.
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kNameOfRow = 0;
constexpr double kNoStudent = -1;
constexpr double kMargin = 5, kWrapInset = 10, kLineGap = 5, kButtonGap = 10;
constexpr double kDefaultSeparation = -1;

// Columns of a course row.
enum CourseColumn { kStudent = 1, kName = 2, kStart = 3, kEnd = 4 };

// A text or a number as shown; "" for any other value.
std::string Shown(const ZVRValue& v) {
    if (KIND_OF(&v) == KIND_STRING) return TextOf(v);
    double n = 0;
    return NumberOf(v, &n) ? TextOf(Call(g_Func_string, {v})) : std::string();
}

// "March 4, 2026" for a date-time value.
std::string DateText(const ZVRValue& when) {
    double d = 0;
    if (!NumberOf(when, &d)) return "";
    const tovarin::core::LocalDate date = tovarin::core::LocalDateOf(d);
    return Shown(Element(Global("month"_held), date.month - 1)) + " " + Shown(Num(date.day)) + ", " +
           Shown(Num(date.year));
}

ZVRValue Rows(CInstance* self) {
    const ZVRValue own = InstanceVariable(Me(self), "courses_array");
    if (KIND_OF(&own) == KIND_ARRAY) return own;
    CInstance* dashboard = FirstInstance(kObjectDashboard);
    return dashboard ? InstanceVariable(Me(dashboard), "courses_array") : Array({});
}

double TextHeight(const std::string& text, double width) {
    return Number(Call(g_Func_string_height_ext, {Text(text), Num(kDefaultSeparation), Num(width)}));
}

void DrawWrapped(double x, double y, const std::string& text, double width) {
    Call(g_Func_draw_text_ext, {Num(x), Num(y), Text(text), Num(kDefaultSeparation), Num(width)});
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_dashboard_courses) {
    (void)other;
    double y = Number(Argument(argc, args, 1));
    const ZVRValue me = Me(self);
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    const ZVRValue list = sidebar ? InstanceVariable(Me(sidebar), "list") : Array({});
    const ZVRValue rows = Rows(self);
    const ZVRValue buttons = InstanceVariable(me, "edit_id");
    const double eventHeight = Number(Global("event_height_max"_held));
    const double indent = std::floor(eventHeight);
    const double px = Number(InstanceVariable(me, "x")), py = Number(InstanceVariable(me, "y"));
    const double w = Number(InstanceVariable(me, "w"));

    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    double current = kNoStudent;
    for (int i = 0; i < Length(rows); ++i) {
        const ZVRValue row = Element(rows, i);
        Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
        const double student = Number(Element(row, kStudent), kNoStudent);
        if (student != current) {
            current = student;
            const std::string name =
                student >= 0 && student < Length(list) ? Shown(Element(Element(list, int(student)), kNameOfRow)) : "";
            SetDrawFont(Global("font_main_bold"_held));
            DrawWrapped(kMargin, y, name, w - kWrapInset);
            SetDrawFont(Global("font_main"_held));
            y += TextHeight(name, w - kWrapInset);
        }
        const std::string line = Shown(Element(row, kName)) + " (" + DateText(Element(row, kStart)) + " - " +
                                 DateText(Element(row, kEnd)) + ")";
        const double width = w - indent - kWrapInset;
        DrawWrapped(indent + kMargin, y, line, width);
        if (CInstance* button = InstanceOf(Element(buttons, i))) {
            const ZVRValue id = Me(button);
            const double bw = Number(InstanceVariable(id, "w"));
            SetInstanceVariable(id, "x", Num(px + w - eventHeight - bw - kButtonGap));
            SetInstanceVariable(id, "y", Num(py + y));
        }
        y += TextHeight(line, width) + kLineGap;
    }
    return Return(result, Num(y));
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_dashboard_courses)
