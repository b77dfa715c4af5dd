// The dashboard's insight sentences (`sc_draw_dashboard_insight`), the
// content script of an "insight" panel: per course of each student one
// paragraph saying whether the first unfinished assignment is ahead of,
// behind or on its planned day, the weighted grade average with its letter
// and the highest mark still reachable. A student's bold name stands above
// each run of that student's courses.
//
// The panel is fed directly, as no view makes one: `insight_courses` holds
// rows [sidebar row index, course name] in display order and
// `insight_assignments` rows [sidebar row index, course name, grade (-1 not
// graded), planned day, task progress as written by ds_list_write, mark
// weight]. An assignment belongs to a course when its sidebar row's label
// equals the course's student name and the course names are equal.
//
// Invariants: every progress list read is destroyed before the call
// returns; a row whose student is not in the sidebar has the name ""; a
// value of the wrong kind (a grade or weight that is no number, a progress
// that is no text, a planned day that is no number) reads as not graded,
// not counted, no tasks, and no schedule phrase; the result is the y below
// the last paragraph, the start y - 5 without courses.
#include <cmath>
#include <string>
#include <vector>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr int kRecordOfRow = 2, kLabelOfRow = 0;
constexpr double kNotGraded = -1;
constexpr double kMargin = 5, kWrapInset = 10, kParagraphGap = 5;
constexpr double kDefaultSeparation = -1;
constexpr double kFullMarks = 100;
constexpr const char* kIndent = "     ";

// Columns of an assignment entry.
enum AssignmentColumn { kStudent = 0, kCourse = 1, kGrade = 2, kPlanned = 3, kProgress = 4, kWeight = 5 };

std::string TextIfText(const ZVRValue& v) { return KIND_OF(&v) == KIND_STRING ? TextOf(v) : std::string(); }

// The name shown for a sidebar row: its record's `name`.
std::string StudentName(const ZVRValue& list, const ZVRValue& index) {
    double i = -1;
    if (!NumberOf(index, &i) || i < 0 || i >= Length(list)) return "";
    const ZVRValue record = Element(Element(list, int(i)), kRecordOfRow);
    if (!InstanceOf(record)) return "";
    return TextIfText(InstanceVariable(record, "name"));
}

// A sidebar row's label, element 0 of the row.
std::string RowLabel(const ZVRValue& list, const ZVRValue& index) {
    double i = -1;
    if (!NumberOf(index, &i) || i < 0 || i >= Length(list)) return "";
    return TextIfText(Element(Element(list, int(i)), kLabelOfRow));
}

std::string Whole(double v) { return TextOf(Call(g_Func_string, {Num(v)})); }

// Whether the written task flags hold one that is not done.
bool HasUnfinishedTask(const ZVRValue& progress) {
    if (KIND_OF(&progress) != KIND_STRING) return false;
    const ZVRValue flags = Call(g_Func_ds_list_create, {});
    Call(g_Func_ds_list_read, {flags, progress});
    bool open = false;
    const int n = int(Number(Call(g_Func_ds_list_size, {flags})));
    for (int k = 0; k < n && !open; ++k) open = !Truthy(Call(g_Func_ds_list_find_value, {flags, Num(k)}));
    Call(g_Func_ds_list_destroy, {flags});
    return open;
}

// " is behind by n days", " is ahead by n days", " is right on target", or
// "" when no assignment has an unfinished task.
std::string SchedulePhrase(const std::vector<ZVRValue>& assignments) {
    for (const ZVRValue& a : assignments) {
        if (!HasUnfinishedTask(Element(a, kProgress))) continue;
        double planned = 0;
        if (!NumberOf(Element(a, kPlanned), &planned)) return "";
        // The planned day is a calendar day: it is compared with the day and
        // the time it is now in this zone, which the built-ins, reading it as
        // an instant, would put a day early west of UTC.
        const double now = tovarin::core::LocalCalendarTime(Number(Call(g_Func_date_current_datetime, {})));
        const double plannedDay = tovarin::core::LocalDayNumber(tovarin::core::LocalDateOf(planned));
        const double order = plannedDay < std::floor(now) ? -1 : plannedDay > std::floor(now) ? 1 : 0;
        const std::string days = Whole(std::floor(std::fabs(planned - now)));
        if (order < 0) return " is behind by " + days + " days";
        if (order > 0) return " is ahead by " + days + " days";
        return " is right on target";
    }
    return "";
}

std::string Letter(CInstance* self, double percentage) {
    return TextIfText(RunScript(ktl_Script_sc_grade_letter, self, {Num(percentage)}));
}

double Rounded(double v) { return Number(Call(g_Func_round, {Num(v)})); }

// The grade sentences of the course's counted assignments.
std::string GradeSentences(CInstance* self, const std::vector<ZVRValue>& assignments) {
    double earned = 0, graded = 0, reachable = 0, total = 0;
    for (const ZVRValue& a : assignments) {
        const double m = Number(Element(a, kWeight));
        if (m == 0) continue;
        const double g = Number(Element(a, kGrade), kNotGraded);
        total += m;
        if (g != kNotGraded) {
            earned += g * m / 100;
            graded += m;
        } else {
            reachable += m;
        }
    }
    reachable += earned;
    if (!(graded > 0)) return "";
    const double average = Rounded(earned / graded * 100);
    std::string text = " and has a grade average of " + Whole(average) + "% (" + Letter(self, average) + ").";
    if (average != kFullMarks && total != graded) {
        const double best = Rounded(reachable / total * 100);
        text += " The hightest mark achievable from this point is " + Whole(best) + "% (" + Letter(self, best) + ")";
    }
    return text;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_draw_dashboard_insight) {
    (void)other;
    double y = Number(Argument(argc, args, 1));
    const ZVRValue me = Me(self);
    CInstance* sidebar = FirstInstance(kObjectSidebar);
    const ZVRValue list = sidebar ? InstanceVariable(Me(sidebar), "list") : Array({});
    const ZVRValue courses = InstanceVariable(me, "insight_courses");
    const ZVRValue assignments = InstanceVariable(me, "insight_assignments");
    const double eventHeight = Number(Global("event_height_max"_held));
    const double wrap = Number(InstanceVariable(me, "w")) - kWrapInset;

    Call(g_Func_draw_set_halign, {Num(kAlignLeft)});
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
    std::string previous;
    for (int c = 0; c < Length(courses); ++c) {
        const ZVRValue course = Element(courses, c);
        const std::string name = StudentName(list, Element(course, kStudent));
        const std::string courseName = TextIfText(Element(course, kCourse));
        if (name != previous) {
            previous = name;
            Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
            SetDrawFont(Global("font_main_bold"_held));
            Call(g_Func_draw_text, {Num(kMargin), Num(y), Text(name)});
            SetDrawFont(Global("font_main"_held));
            y += eventHeight;
        }
        std::vector<ZVRValue> own;
        for (int a = 0; a < Length(assignments); ++a) {
            const ZVRValue row = Element(assignments, a);
            if (RowLabel(list, Element(row, kStudent)) == name && TextIfText(Element(row, kCourse)) == courseName)
                own.push_back(row);
        }
        const std::string text = kIndent + courseName + ": " + name + SchedulePhrase(own) + GradeSentences(self, own);
        SetDrawFont(Global("font_main"_held));
        Call(g_Func_draw_text_ext, {Num(kMargin), Num(y), Text(text), Num(kDefaultSeparation), Num(wrap)});
        y += Number(Call(g_Func_string_height_ext, {Text(text), Num(kDefaultSeparation), Num(wrap)})) + kParagraphGap;
    }
    return Return(result, Num(y - kParagraphGap));
}
TOVARIN_GLOBAL_SCRIPT(sc_draw_dashboard_insight)
