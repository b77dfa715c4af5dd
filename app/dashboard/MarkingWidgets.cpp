// The grade field and "Completed" box of one marking row, made when the
// row first comes into view (see MarkingWidgets.h).
#include "app/dashboard/MarkingWidgets.h"

#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/dashboard/Dashboard.h"

using namespace tovarin::rt;

namespace tovarin::dashboard {

namespace {

constexpr double kHighestGrade = 100;
constexpr double kGradeFieldRows = 2.5;
constexpr double kBoxLabelGap = 5;
// Three characters are just enough to type the highest grade, 100.
constexpr int kGradeDigits = 3;
// Elements of a gathered row.
enum RowElement { kRowMarks = 8, kRowGrade = 9 };

ZVRValue Bool(bool v) { return ZVRValue::Bool(v); }

// An id counts as made when it is a reference or a number from 0 up; a negative number or a value
// of another kind means the row still needs its widgets.
bool Made(const ZVRValue& id) {
    double n = 0;
    return KIND_OF(&id) == KIND_REF || (NumberOf(id, &n) && n >= 0);
}

ZVRValue GradeField(CInstance* panel, int r, const ZVRValue& row, const ZVRValue& colour) {
    const ZVRValue field = Make(panel, kObjectTextLine, kWidgetLayer);
    const ZVRValue me = Me(panel);
    const ZVRValue grade = Element(row, kRowGrade);
    double mark = 0;
    // Only 0 to 100 counts as a grade: 0 is shown as "0", while -1, 101 or a value that is no
    // number leaves the field empty with its initial text "Grade".
    const bool graded = NumberOf(grade, &mark) && mark >= 0 && mark <= kHighestGrade;
    SetInstanceVariable(field, "draw_to_surface", me);
    SetInstanceVariable(field, "color_accent", colour);
    SetInstanceVariable(field, "maximum_characters", Num(kGradeDigits));
    SetInstanceVariable(field, "type", Text("digits"));
    SetInstanceVariable(field, "select_all_on_active", Bool(true));
    SetInstanceVariable(field, "text_initial", Text("Grade"));
    SetInstanceVariable(field, "course_file", Element(InstanceVariable(me, "assignments_course_file"), r));
    SetInstanceVariable(field, "course_event_index", Element(row, 4));
    SetInstanceVariable(field, "username_connected", Element(InstanceVariable(me, "assignments_username"), r));
    // The width follows the row height, rounded down to a whole number: a height of 25 gives 62.5,
    // so 62.
    SetInstanceVariable(field, "w", Num(std::floor(kGradeFieldRows * Number(Global("event_height_max"_held)))));
    SetInstanceVariable(field, "text_actual", graded ? Call(g_Func_string, {grade}) : Text(""));
    // A row whose marks element is zero or otherwise not truthy gets a field that is disabled.
    SetInstanceVariable(field, "disabled", Bool(!Truthy(Element(row, kRowMarks))));
    return field;
}

// The tick is taken from the field's text, not from the row, so the field must already have its
// `text_actual`. A grade of 0 still ticks the box, since "0" is not empty.
ZVRValue CompletedBox(CInstance* panel, const ZVRValue& field, const ZVRValue& colour) {
    const ZVRValue box = Make(panel, kObjectCheckbox, kWidgetLayer);
    SetInstanceVariable(box, "draw_to_surface", Me(panel));
    SetInstanceVariable(box, "color_accent", colour);
    SetInstanceVariable(box, "value", Bool(!TextOf(InstanceVariable(field, "text_actual")).empty()));
    SetInstanceVariable(box, "text", Text("Completed"));
    const double label = Number(Call(g_Func_string_width, {Text("Completed")}));
    // Label, one row height and a gap counted twice: a label of 80 at height 30 gives 120.
    SetInstanceVariable(box, "w", Num(label + Number(Global("event_height_max"_held)) + kBoxLabelGap + kBoxLabelGap));
    return box;
}

}  // namespace

// Only `fields` is tested, which is enough because both entries are set together below; a repeated
// call for the same row changes nothing.
void EnsureRowWidgets(CInstance* panel, ZVRValue& fields, ZVRValue& boxes, int r) {
    if (r < 0 || Made(Element(fields, r))) return;
    const ZVRValue me = Me(panel);
    const ZVRValue row = Element(InstanceVariable(me, "assignments_array"), r);
    // Leaves both entries untouched, so a later call can still make the pair once the row is an
    // array.
    if (KIND_OF(&row) != KIND_ARRAY) return;
    const ZVRValue colour = Element(InstanceVariable(me, "assignments_color"), r);
    const ZVRValue field = GradeField(panel, r, row, colour);
    SetElement(fields, r, field);
    SetElement(boxes, r, CompletedBox(panel, field, colour));
}

}  // namespace tovarin::dashboard
