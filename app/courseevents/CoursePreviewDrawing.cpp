// The course preview's drawing: Draw Begin keeps the panel's surface and,
// when `update` is set, draws the rows into it (a header with the name and
// a toggle square per row; an open row's body with its description,
// estimated time, mark weight, due-date line and tasks) or, without rows,
// the centred "Preview of imported ..." text; Draw End puts the surface on
// the screen with its frame.
//
// Invariants: an open row's `dropdown` height is set to its measured body
// height by every redraw, and `draw_y_offset` stays between
// h - `surface_total_h` and 0; the drawing target, font and alignments are
// left as the application keeps them (the room, `font_main`, top-left).
#include <cmath>
#include <string>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/Scripts.h"
#include "app/courseevents/Library.h"

using namespace tovarin::rt;
using namespace tovarin::courseevents;

namespace {

constexpr double kIndent = 5, kTaskIndent = 15, kBodyGap = 5, kWrapMargin = 10;
constexpr double kGripColour = 0x808080, kGripHalf = 10, kGripLow = 2, kGripHigh = 4;
constexpr double kDefaultSeparation = -1;
constexpr double kNoDue = -1;
constexpr double kBarLayout = 0;
constexpr int kName = 0, kDescription = 1, kTime = 2, kDue = 3, kMark = 4, kTasks = 10;

ZVRValue Bool(bool b) { return ZVRValue::Bool(b); }

void Colour(CInstance* self, const ZVRValue& colour) { Call(g_Func_draw_set_colour, {colour}, self); }
void Text(CInstance* self, double x, double y, const std::string& text) {
    Call(g_Func_draw_text, {Num(x), Num(y), tovarin::rt::Text(text)}, self);
}
void Rect(CInstance* self, double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), Bool(false)}, self);
}
void Line(CInstance* self, double x1, double y1, double x2, double y2) {
    Call(g_Func_draw_line, {Num(x1), Num(y1), Num(x2), Num(y2)}, self);
}

// The wrapped lines of a text at (x, ty), one line height each; an empty
// text adds none. ty ends below the last line.
void Wrapped(CInstance* self, const std::string& text, double x, double& ty, double line) {
    RunScript(ktl_Script_sc_text_multiline, self,
              {tovarin::rt::Text(text), Num(NumberField(self, "w"_held) - kWrapMargin), Bool(true)});
    const ZVRValue lines = FieldOf(self, "line"_held);
    const int n = Length(lines);
    if (n == 0 || (n == 1 && TextOf(Element(Element(lines, 0), 0)).empty())) return;
    for (int k = 0; k < n; ++k) {
        Text(self, x, ty, TextOf(Element(Element(lines, k), 0)));
        ty += line;
    }
}

// The body of an open row, its first line at ty; its height counted from
// the header's bottom (the gap above the first line included), so that one
// empty line's height stays below the last line.
double Body(CInstance* self, const ZVRValue& row, double ty, double line) {
    const double t0 = ty - kBodyGap;
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    Colour(self, Global("primary_inverse"_held));
    Wrapped(self, TextOf(Element(row, kDescription)), kIndent, ty, line);
    Text(self, kIndent, ty, "Estimated time: " + CellText(self, Element(row, kTime)));
    ty += line;
    const ZVRValue mark = Element(row, kMark);
    Text(self, kIndent, ty, mark == Num(0) ? std::string("Not marked") : "Mark weight of " + CellText(self, mark));
    ty += line;
    if (!(Element(row, kDue) == Num(kNoDue))) {
        Text(self, kIndent, ty, "Has due date");
        ty += line;
    }
    const ZVRValue tasks = Element(row, kTasks);
    if (!(tasks == Global("blank_ds_list_string"_held))) {
        Text(self, kIndent, ty, "Tasks:");
        ty += line;
        const ZVRValue list = Call(g_Func_ds_list_create, {}, self);
        Call(g_Func_ds_list_read, {list, tasks}, self);
        const int n = int(Number(Call(g_Func_ds_list_size, {list}, self)));
        for (int k = 0; k < n; ++k)
            Wrapped(self, CellText(self, Call(g_Func_ds_list_find_value, {list, Num(k)}, self)), kTaskIndent, ty, line);
        Call(g_Func_ds_list_destroy, {list}, self);
    }
    return ty - t0 + line;
}

void ToggleSquare(CInstance* self, double rt, bool open, const ZVRValue& ink, double line) {
    const double w = NumberField(self, "w"_held), ih = NumberField(self, "item_height"_held);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double mx = MouseX(self), my = MouseY(self);
    const double strength = Number(Global("alpha_highlight"_held)) * 2;
    if (x + w - ih <= mx && mx <= x + w && y + rt <= my && my <= y + rt + ih) {
        Colour(self, Call(g_Func_merge_colour,
                          {Global("primary"_held), Global("accent"_held), Num(open ? 1 - strength : strength)}, self));
        Rect(self, w - ih, rt, w, rt + ih);
    }
    const double c = line / 4, cx = w - ih / 2, cy = rt + ih / 2;
    Colour(self, ink);
    if (open)
        Call(g_Func_draw_triangle,
             {Num(cx - c), Num(cy + c), Num(cx + c), Num(cy + c), Num(cx), Num(cy - c), Bool(false)}, self);
    else
        Call(g_Func_draw_triangle,
             {Num(cx - c), Num(cy - c), Num(cx + c), Num(cy - c), Num(cx), Num(cy + c), Bool(false)}, self);
    if (open) {
        Colour(self, Global("primary_inverse"_held));
        Line(self, 0, rt + ih, w, rt + ih);
    }
}

void DrawRows(CInstance* self, const ZVRValue& rows, double line) {
    ZVRValue dropdown = FieldOf(self, "dropdown"_held);
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held),
                 ih = NumberField(self, "item_height"_held);
    const double offset = NumberField(self, "draw_y_offset"_held);
    const int n = Length(rows);
    double above = 0;  // the bodies of the rows drawn so far
    for (int i = 0; i < n; ++i) {
        const ZVRValue row = Element(rows, i);
        const double rt = std::floor(offset + i * ih) + above;
        const bool open = Number(Element(dropdown, i)) > 0;
        const ZVRValue header =
            open ? Global("accent"_held)
                 : Call(g_Func_merge_colour,
                        {Global("primary"_held), Global("accent"_held), Global("alpha_highlight"_held)}, self);
        Colour(self, header);
        Rect(self, 0, rt, w, rt + ih);
        Colour(self, Num(kGripColour));
        Line(self, w / 2 - kGripHalf, rt + ih - kGripLow, w / 2 + kGripHalf, rt + ih - kGripLow);
        Line(self, w / 2 - kGripHalf, rt + ih - kGripHigh, w / 2 + kGripHalf, rt + ih - kGripHigh);
        const ZVRValue ink = RunScript(ktl_Script_sc_text_color, self, {header});
        Colour(self, ink);
        Call(g_Func_draw_set_valign, {Num(kAlignCentre)}, self);
        Text(self, kIndent, std::floor(rt + ih / 2), CellText(self, Element(row, kName)));
        Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
        if (open) SetElement(dropdown, i, Num(Body(self, row, rt + ih + kBodyGap, line)));
        ToggleSquare(self, rt, open, ink, line);
        above += Number(Element(dropdown, i));
    }
    Set(self, "dropdown", dropdown);
    const double bottom = std::floor(offset + n * ih) + above;
    Set(self, "surface_total_h", Num(bottom - offset));
    Set(self, "draw_y_offset", Num(ClampScroll(offset, h - (bottom - offset), 0)));
}

void DrawEmpty(CInstance* self) {
    const double w = NumberField(self, "w"_held), h = NumberField(self, "h"_held);
    Colour(self, Global("primary_inverse"_held));
    SetDrawFont(Global("font_button"_held), self);
    Call(g_Func_draw_set_halign, {Num(kAlignCentre)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignCentre)}, self);
    const std::string word = TextOf(Call(g_Func_string_lower, {Global("terminology_course"_held)}, self));
    Call(g_Func_draw_text_ext,
         {Num(std::floor(w / 2)), Num(std::floor(h / 2)), tovarin::rt::Text("Preview of imported " + word),
          Num(kDefaultSeparation), Num(w - kWrapMargin)},
         self);
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    SetDrawFont(Global("font_main"_held), self);
}

}  // namespace

// Draw Begin: the surface kept and, when needed, redrawn.
ZVRValue& ktl_Object_ob_course_preview_Draw_72(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = KeepSurface(self);
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const double w = NumberField(self, "w"_held), ih = NumberField(self, "item_height"_held);
    const double mx = MouseX(self), my = MouseY(self);
    // The squares' hover highlight follows the pointer.
    if (x + w - ih <= mx && mx <= x + w && y <= my && my <= y + NumberField(self, "h"_held))
        Set(self, "update", Bool(true));
    if (!FlagField(self, "update"_held)) return result;
    Call(g_Func_surface_set_target, {surface}, self);
    Call(g_Func_draw_clear, {Global("primary"_held)}, self);
    const ZVRValue rows = FieldOf(self, "list"_held);
    if (Length(rows) > 0)
        DrawRows(self, rows, Number(Global("event_height_max"_held)));
    else
        DrawEmpty(self);
    Call(g_Func_surface_reset_target, {}, self);
    Set(self, "update", Bool(false));
    if (CInstance* bar = InstanceOf(FieldOf(self, "scrollbar_id"_held)))
        Call(g_Func_event_user, {Num(kBarLayout)}, bar);
    return result;
}

// Draw End: the surface on the screen, framed.
ZVRValue& ktl_Object_ob_course_preview_Draw_73(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double x = NumberField(self, "x"_held), y = NumberField(self, "y"_held);
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_draw_surface, {surface, Num(x), Num(y)}, self);
    Colour(self, Global("primary_inverse"_held));
    Call(g_Func_draw_rectangle,
         {Num(x), Num(y), Num(x + NumberField(self, "w"_held)), Num(y + NumberField(self, "h"_held)), Bool(true)},
         self);
    return result;
}
