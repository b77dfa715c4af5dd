// The details panel's geometry: the relayout of its height and children
// (user event 3), the placement below the chip one step after opening
// (alarm 0), the connector line between chip and panel (user event 1) and
// its drawing (header in the course colour with the close box, name,
// wrapped description, expected time, mark weight and the grade label).
//
// Invariants: after a relayout the panel lies inside the month view's
// rectangle; alarm 0, the connector and the drawing read the chip only while
// it is alive; the connector runs from the chip's edge to the panel's.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseevents/CourseEventDetails.h"
#include "app/courseevents/CourseEvents.h"

using namespace tovarin::rt;
using namespace tovarin::courseevents;

namespace {

constexpr double kInset = 5;
constexpr double kConnectorWidth = 3;
constexpr double kCrossWidth = 2;
// GameMaker colours keep red in the lowest byte, so the plain number is enough.
constexpr double kCloseRed = 200;  // red 200, green 0, blue 0

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

// Gives 0 when there is no checklist, so the height and row sums can add it unconditionally.
double ChecklistHeight(CInstance* panel) {
    CInstance* list = InstanceOf(FieldOf(panel, "tasks_id"_held));
    return list ? NumberField(list, "h"_held) : 0;
}

// The date picker answers for the whole completion row, since OpenPanel deactivates the date, time
// and grade widgets together.
bool DateShown(CInstance* panel) { return Active(FieldOf(panel, "completed_date_id"_held)); }

void Move(CInstance* widget, double x, double y) {
    SetField(widget, "x", Num(x));
    SetField(widget, "y", Num(y));
}

// Keeps the panel inside the month view.
void ClampIntoMonth(CInstance* panel) {
    CInstance* month = FirstInstance(kObjectMonth);
    if (!month) return;
    // The upper bounds subtract the panel's own size: in a month view at x 0 with w 1000, a panel
    // 460 wide stops at 540. If the panel is taller than the view, the upper bound wins: with the
    // view at y 50, 300 high, and the panel 400 high, y becomes -50 and the bottom edges stay
    // level at 350.
    const double mx = NumberField(month, "x"_held), my = NumberField(month, "y"_held);
    SetField(
        panel, "x",
        Num(Clamp(NumberField(panel, "x"_held), mx, mx + NumberField(month, "w"_held) - NumberField(panel, "w"_held))));
    SetField(
        panel, "y",
        Num(Clamp(NumberField(panel, "y"_held), my, my + NumberField(month, "h"_held) - NumberField(panel, "h"_held))));
}

void Rectangle(double x1, double y1, double x2, double y2, bool outline) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), Bool(outline)});
}
void Label(double x, double y, const ZVRValue& text) { Call(g_Func_draw_text, {Num(x), Num(y), text}); }
double Width(const char* text) { return Number(Call(g_Func_string_width, {Text(text)})); }

// "Label:" in the course colour with its value after it.
void Row(double x, double y, const char* label, const char* gap, const ZVRValue& colour, const ZVRValue& value) {
    Call(g_Func_draw_set_colour, {colour});
    Label(x, y, Text(label));
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
    // The gap string is the label with its trailing space, so the value starts one space after the
    // colon. The draw colour stays at primary_inverse afterwards.
    Label(x + Width(gap), y, value);
}

}  // namespace

namespace tovarin::courseevents {

// Returns false and leaves the box as it was when the chip, its course or the month view is
// absent, so callers must test the result before reading it.
bool ChipBoxOf(CInstance* chip, ChipBox* box) {
    CInstance* month = FirstInstance(kObjectMonth);
    CInstance* course = InstanceOf(ChipCourse(chip));
    if (!chip || !month || !course) return false;
    double dy = 0;
    const double shown = NumberField(month, "show_more"_held, -1);
    // show_more is a day counted from view_start_date, or -1 for none. With the view starting at
    // 100 and show_more 3, chips dated 103 belong to the window and shift by the distance it has
    // moved from y_start.
    if (shown != -1 && NumberField(chip, "start_date"_held) - NumberField(month, "view_start_date"_held) == shown)
        if (CInstance* window = FirstInstance(kObjectMonthDayWindow))
            dy = NumberField(window, "y"_held) - NumberField(window, "y_start"_held);
    const double mx = NumberField(month, "x"_held), height = NumberField(course, "event_height"_held);
    // draw_y counts from a line header_h above the month view's y. With y 50, header_h 30, draw_y
    // 100 and no window shift the top is 120, and an event_height of 20 puts the bottom at 140 and
    // the middle at 130.
    box->top =
        NumberField(month, "y"_held) - NumberField(month, "header_h"_held) + NumberField(chip, "draw_y"_held) + dy;
    box->bottom = box->top + height;
    box->middle = box->top + height / 2;
    box->left = mx + NumberField(chip, "draw_x"_held);
    // The right edge leaves out the indent, but the centre below uses the full width. With left
    // 200, w 100 and indent 10 they are 290 and 250.
    box->right = box->left + NumberField(chip, "w"_held) - NumberField(chip, "indent"_held);
    box->centre = mx + NumberField(chip, "draw_x"_held) + NumberField(chip, "w"_held) / 2;
    return true;
}

}  // namespace tovarin::courseevents

// User event 3: the height from the rows and the completion row, the panel
// kept in the month view, and every child at its place.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_course_event_details_Other_13) {
    (void)other, (void)argc, (void)args;
    const double ehm = Ehm(), below = NumberField(self, "offset_after_date"_held);
    double h =
        NumberField(self, "h_initial"_held) + below + ChecklistHeight(self) + NumberField(self, "description_h"_held);
    // The completion row adds one line, and a second one when offset_after_date exceeds a line and
    // the grade moves below that space. With h_initial 105, checklist 80, description 60 and Ehm()
    // 20 the height is 245 without the row, 265 with it, and 335 when the offset is 50.
    if (DateShown(self)) {
        h += ehm;
        if (below > ehm) h += ehm;
    }
    SetField(self, "h", Num(h));
    // Needs the new height for its lower limit, and the position is read after it because the
    // children are placed from the clamped x and y.
    ClampIntoMonth(self);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    if (CInstance* list = InstanceOf(FieldOf(self, "tasks_id"_held))) {
        Move(list, x + NumberField(self, "tasks_id_offset_x"_held), y + NumberField(self, "tasks_id_offset_y"_held));
        if (CInstance* bar =
                Active(FieldOf(list, "scrollbar_id"_held)) ? InstanceOf(FieldOf(list, "scrollbar_id"_held)) : nullptr)
            Move(bar, NumberField(list, "x"_held) + NumberField(list, "w"_held), NumberField(list, "y"_held));
        // Raised after the checklist has its new position, since this event places its boxes.
        UserEvent(list, kUserLayout);
    }
    for (const char* handle : {"completed_date_id", "completed_time_id", "grade_id"}) {
        // Deactivated widgets are passed over here and keep their old position. The field names of
        // the offsets are built from the handle's name, so the two must stay in step.
        if (!Active(FieldOf(self, handle))) continue;
        const std::string base(handle);
        double wy = y + NumberField(self, (base + "_offset_y").c_str());
        if (base == "grade_id" && below > ehm) wy += below;
        Move(InstanceOf(FieldOf(self, handle)), x + NumberField(self, (base + "_offset_x").c_str()), wy);
    }
    if (CInstance* edit = InstanceOf(FieldOf(self, "edit_id"_held)))
        Move(edit, x + NumberField(self, "w"_held) - ehm - 5, y + Hm() + 5);
    return result;
}

// Alarm 0: the panel under the chip (or where the click put it, if lower),
// as far as the month view's bottom edge lets it.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_course_event_details_Alarm_0) {
    (void)other, (void)argc, (void)args;
    ChipBox box;
    CInstance* month = FirstInstance(kObjectMonth);
    // If the panel was closed between opening and this alarm, there is no chip left and nothing is
    // moved.
    if (!ChipBoxOf(Chip(self), &box) || !month) return result;
    const double my = NumberField(month, "y"_held);
    // With the chip's bottom at 140, a panel at 120 moves down to 140 and one at 200 stays there.
    const double y = std::max(NumberField(self, "y"_held), box.bottom);
    SetField(self, "y", Num(Clamp(y, my, my + NumberField(month, "h"_held) - NumberField(self, "h"_held))));
    // Brings the children along to the new y and clamps x as well, which this alarm does not
    // change itself.
    UserEvent(self, kUserRelayout);
    return result;
}

// User event 1: the connector from the chip's nearest edge to the panel's,
// none while they overlap.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_course_event_details_Other_11) {
    (void)other, (void)argc, (void)args;
    ChipBox c;
    if (!ChipBoxOf(Chip(self), &c)) return result;
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool line = true;
    // Vertical separation is tested first, so a panel both below and to the right of the chip is
    // joined from the chip's bottom. The comparisons are strict: a panel placed exactly at the
    // chip's bottom edge gets no line unless it also stands clear to one side.
    if (y > c.bottom) {
        x1 = c.centre, y1 = c.bottom, x2 = x + w / 2, y2 = y;
    } else if (y + h < c.top) {
        x1 = c.centre, y1 = c.top, x2 = x + w / 2, y2 = y + h;
    } else if (x > c.right) {
        x1 = c.right, y1 = c.middle, x2 = x, y2 = y + h / 2;
    } else if (x + w < c.left) {
        x1 = c.left, y1 = c.middle, x2 = x + w, y2 = y + h / 2;
    } else {
        line = false;
    }
    SetField(self, "draw_connector", Bool(line));
    // The old end points may stay, because the Draw event reads them only while draw_connector is
    // set.
    if (!line) return result;
    SetField(self, "draw_connector_x1", Num(x1));
    SetField(self, "draw_connector_y1", Num(y1));
    SetField(self, "draw_connector_x2", Num(x2));
    SetField(self, "draw_connector_y2", Num(y2));
    return result;
}

// Draw: the panel's frame and rows; its children draw themselves.
TOVARIN_SCRIPT_SIGNATURE(ktl_Object_ob_course_event_details_Draw_0) {
    (void)other, (void)argc, (void)args;
    CInstance* chip = Chip(self);
    CInstance* course = chip ? InstanceOf(ChipCourse(chip)) : nullptr;
    if (!course) return result;
    const ZVRValue row = ItemRow(ChipCourse(chip), ChipItem(chip));
    const ZVRValue colour = FieldOf(course, "color"_held);
    const double ehm = Ehm(), hm = Hm();
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held), w = NumberField(self, "w"_held);
    const double h = NumberField(self, "h"_held);

    // The order matters: the background fill comes first, and the outline and header go over it.
    Call(g_Func_draw_set_colour, {Global("primary"_held)});
    Rectangle(x, y, x + w, y + h, false);
    Call(g_Func_draw_set_colour, {colour});
    Rectangle(x, y, x + w, y + h, true);
    Rectangle(x, y, x + w, y + hm, false);
    if (FlagField(self, "draw_connector"_held))
        Call(g_Func_draw_line_width,
             {FieldOf(self, "draw_connector_x1"_held), FieldOf(self, "draw_connector_y1"_held),
              FieldOf(self, "draw_connector_x2"_held), FieldOf(self, "draw_connector_y2"_held), Num(kConnectorWidth)});
    const double mx = Number(BuiltinVariable("mouse_x"_held, self)), my = Number(BuiltinVariable("mouse_y"_held, self));
    // Lights up the same square that the close-box click test uses.
    if (x + w - hm <= mx && mx <= x + w && y <= my && my <= y + hm) {
        Call(g_Func_draw_set_colour, {Num(kCloseRed)});
        Rectangle(x + w - hm, y, x + w, y + hm, false);
    }

    const ZVRValue onHeader = RunScript(ktl_Script_sc_text_color, self, {colour});
    // This colour also serves the cross, as no other colour is set before its two lines are drawn.
    Call(g_Func_draw_set_colour, {onHeader});
    SetDrawFont(Global("font_button"_held));
    Call(g_Func_draw_set_valign, {Num(kAlignMiddle)});
    // The clipped width keeps the name clear of the close box.
    const ZVRValue name =
        RunScript(ktl_Script_sc_text_clip, self, {FieldOf(course, "course_name"_held), Num(w - hm - 10)});
    Label(x + kInset, y + hm / 2, name);
    // The alignment is shared draw state; left at middle, the rows below would be drawn half a
    // line too high.
    Call(g_Func_draw_set_valign, {Num(kAlignTop)});
    SetDrawFont(Global("font_main"_held));
    // Insets the cross by a quarter of the box: with Hm() at 40 its lines run from 10 to 30 both
    // ways.
    const double q = hm / 4;
    Call(g_Func_draw_line_width, {Num(x + w - hm + q), Num(y + q), Num(x + w - q), Num(y + hm - q), Num(kCrossWidth)});
    Call(g_Func_draw_line_width, {Num(x + w - q), Num(y + q), Num(x + w - hm + q), Num(y + hm - q), Num(kCrossWidth)});

    // p walks down the rows by the same steps that OpenPanel used for the checklist's offset, so a
    // change to a row's height has to be made in both places.
    double p = y + ehm + 10;
    Row(x + kInset, p, "Name:", "Name: ", colour, Call(g_Func_string, {Element(row, kColumnName)}));
    p += ehm;
    Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
    RunScript(ktl_Script_sc_draw_text_links, self,
              {Num(x + kInset), Num(p), FieldOf(self, "line"_held), FieldOf(self, "line_links"_held), Num(0), Num(0),
               Global("blue"_held), Bool(false), Bool(true)});
    // The wrapped text already begins with the label in the text colour, so that part is covered
    // with the background and written again in the course colour.
    Call(g_Func_draw_set_colour, {Global("primary"_held)});
    Rectangle(x + kInset, p, x + kInset + Width("Description:"), p + ehm, false);
    Call(g_Func_draw_set_colour, {colour});
    Label(x + kInset, p, Text("Description:"));
    p += NumberField(self, "description_h"_held);
    Row(x + kInset, p, "Expected time:", "Expected time: ", colour,
        RunScript(ktl_Script_sc_time_duration_to_text, self, {Element(row, kColumnEstimate)}));
    p += ehm;
    Row(x + kInset, p, "Mark weight:", "Mark weight: ", colour, Call(g_Func_string, {Element(row, kColumnMarkWeight)}));
    // Skips the space of the checklist, which draws itself; p is now level with the completion
    // row's stored offset.
    p += ehm + ChecklistHeight(self);
    if (DateShown(self)) {
        const double below = NumberField(self, "offset_after_date"_held);
        // With an offset of 50 and Ehm() 20 the label moves down by 70, level with the grade
        // counter, whose stored offset has one line in it and gains 50 in the relayout.
        p += below + (below > ehm ? ehm : 0);
        Call(g_Func_draw_set_colour, {Global("primary_inverse"_held)});
        Label(x + kInset, p, Text("Grade:"));
    }
    return result;
}
