// The date picker `ob_date_picker`: a one-line date field that opens a
// dropdown below it with the month's title, two arrows that step the
// month, the weekday letters, a 6 x 7 grid of days and, when its owner
// allows it, a row that stands for no date. It owns no data: its owner
// sets `date` and the limits, polls `change` and the dropdown flags, and
// clears them.
//
// Invariants: `mode` is 0 (closed) or 1 (open); a chosen day is a whole
// day number within the limits (a day outside them leaves `date` as it
// was); the picker never clears `change`, `dropdown_changed_to_down` or
// `dropdown_changed_to_up`; `surface` (the dropdown's image, `w` x `h`) is
// made while open whenever it is missing and freed only by Destroy.
#include "app/pickers/DatePicker.h"

#include <cmath>
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/DirectDrawState.h"
#include "app/core/InstanceFields.h"
#include "app/core/LocalDate.h"
#include "app/core/Scripts.h"
#include "app/pickers/MessageWindow.h"

using namespace tovarin::rt;
using namespace tovarin::pickers;

namespace {

// The days of the months before and after the shown one (light grey).
constexpr double kOtherMonthColour = 12632256;
// The field is as wide as this text in the font current at creation.
constexpr const char* kWidestDate = "MMM 00, 0000";
constexpr double kDropdownWidthPerField = 1.75;
constexpr double kHeaderLines = 2.5;
constexpr double kFieldGap = 10;
constexpr double kUnderlineWidth = 2;
constexpr double kTitleInset = 5;
// Days between a grid's first cell and a day sure to lie in its month.
constexpr double kIntoTheMonth = 7;
constexpr double kNoLimit = -1;

bool Between(double lo, double v, double hi) { return ZVNumbersLessEqual(lo, v) && ZVNumbersLessEqual(v, hi); }
double G(const char* name) { return Number(Global(name)); }
double MouseX(CInstance* self) { return MouseXSeenBy(self); }
double MouseY(CInstance* self) { return MouseYSeenBy(self); }
ZVRValue Yes() { return ZVRValue::Bool(true); }

// The picker's dates are calendar days (day numbers), the same in every zone.
int MonthOf(double date) { return tovarin::core::LocalDateOf(date).month; }
int YearOf(double date) { return tovarin::core::LocalDateOf(date).year; }
int DayOf(double date) { return tovarin::core::LocalDateOf(date).day; }
std::string NumberText(double n, CInstance* self) { return TextOf(Call(g_Func_string, {Num(n)}, self)); }

// year x 100 + month, to compare months.
double MonthKey(double date) { return YearOf(date) * 100.0 + MonthOf(date); }

bool MayStepBack(CInstance* self) {
    const double min = NumberField(self, "date_min"_held);
    return min == kNoLimit ||
           MonthKey(NumberField(self, "view_start_date"_held) + kIntoTheMonth) > MonthKey(min + kIntoTheMonth);
}

bool MayStepForward(CInstance* self) {
    const double max = NumberField(self, "date_max"_held);
    return max == kNoLimit ||
           MonthKey(NumberField(self, "view_start_date"_held) + kIntoTheMonth) < MonthKey(max + kIntoTheMonth);
}

// The same day of the adjacent month, cut to its length: adding a month to
// the 29th to 31st would pass over a shorter month (31 January to 3 March)
// or stay in the same one (31 March back to 3 March).
void StepMonth(CInstance* self, int months) {
    Set(self, "view_date"_held, Num(tovarin::core::StepLocalMonths(NumberField(self, "view_date"_held), months)));
    Set(self, "update"_held, Yes());
}

bool WithinLimits(CInstance* self, double day) {
    const double min = NumberField(self, "date_min"_held), max = NumberField(self, "date_max"_held);
    return (min == kNoLimit || ZVNumbersGreaterEqual(day, min)) && (max == kNoLimit || ZVNumbersLessEqual(day, max));
}

bool SameLocalDate(double a, double b) { return tovarin::core::LocalDateOf(a) == tovarin::core::LocalDateOf(b); }

bool WindowOpen() { return InstanceExists(Num(kObjectWindowQuestion)) || InstanceExists(Num(kObjectWindowStatement)); }

void Colour(CInstance* self, const ZVRValue& colour) { Call(g_Func_draw_set_colour, {colour}, self); }
void Alpha(CInstance* self, double alpha) { Call(g_Func_draw_set_alpha, {Num(alpha)}, self); }
void Align(CInstance* self, double h, double v) {
    Call(g_Func_draw_set_halign, {Num(h)}, self);
    Call(g_Func_draw_set_valign, {Num(v)}, self);
}
void Rectangle(CInstance* self, double x1, double y1, double x2, double y2, bool outline) {
    Call(g_Func_draw_rectangle, {Num(x1), Num(y1), Num(x2), Num(y2), ZVRValue::Bool(outline)}, self);
}
// A highlight: the rectangle in the accent at the highlight opacity.
void Highlight(CInstance* self, double x1, double y1, double x2, double y2) {
    Colour(self, FieldOf(self, "color_accent"_held));
    Alpha(self, G("alpha_highlight"));
    Rectangle(self, x1, y1, x2, y2, false);
    Alpha(self, 1);
}

// ---- the dropdown's image -------------------------------------------------------------

void DrawArrow(CInstance* self, double sprite, double left, double size, bool hovered) {
    if (hovered) Highlight(self, left, 0, left + size, size);
    Call(g_Func_draw_sprite_stretched_ext,
         {Num(sprite), Num(0), Num(left), Num(0), Num(size), Num(size), FieldOf(self, "color_accent"_held), Num(1)},
         self);
}

void DrawDays(CInstance* self, const DatePickerGeometry& g, double first) {
    const double date = NumberField(self, "date"_held);
    const bool noDate = FlagField(self, "allow_no_date_value"_held);
    const int viewMonth = MonthOf(NumberField(self, "view_date"_held));
    const ZVRValue accent = FieldOf(self, "color_accent"_held);
    for (int i = 0; i < kGridCells; ++i) {
        const double day = first + i;
        const double left = g.columnW * (i % kGridColumns), top = g.headerH + g.rowH * (i / kGridColumns);
        const ZVRValue label = Num(DayOf(day));
        // The runtime's round, which takes a half to the even pixel.
        const double tx = Number(Call(g_Func_round, {Num(left + g.w / 14)}, self));
        const double ty = top + (g.h - g.headerH) / 12;
        if (!noDate && SameLocalDate(day, date)) {
            // The chosen day shows even outside the limits.
            Colour(self, accent);
            Rectangle(self, left, top, left + g.columnW, top + g.rowH, false);
            Colour(self, RunScript(ktl_Script_sc_text_color, self, {accent}));
        } else if (!WithinLimits(self, day)) {
            continue;
        } else {
            Colour(self, MonthOf(day) == viewMonth ? Global("primary_inverse"_held) : Num(kOtherMonthColour));
        }
        Call(g_Func_draw_text, {Num(tx), Num(ty), Call(g_Func_string, {label}, self)}, self);
    }
}

void RedrawDropdown(CInstance* self, const DatePickerGeometry& g) {
    const double first = FirstCellOf(NumberField(self, "view_date"_held));
    Set(self, "view_start_date"_held, Num(first));
    if (!Truthy(Call(g_Func_surface_set_target, {FieldOf(self, "surface"_held)}, self))) return;
    Call(g_Func_draw_clear_alpha, {FieldOf(self, "color"_held), Num(1)}, self);
    const double mx = MouseX(self), my = MouseY(self);
    if (FlagField(self, "mouse_hover"_held)) {
        for (int i = 0; i < kGridCells; ++i) {
            if (!g.InCell(i, mx, my)) continue;
            if (WithinLimits(self, first + i)) {
                const double left = g.columnW * (i % kGridColumns), top = g.headerH + g.rowH * (i / kGridColumns);
                Highlight(self, left, top, left + g.columnW, top + g.rowH);
            }
            break;
        }
    }
    const double view = NumberField(self, "view_date"_held);
    Colour(self, Global("primary_inverse"_held));
    SetDrawFont(Global("font_main_bold"_held), self);
    Align(self, kAlignLeft, kAlignMiddle);
    const std::string title =
        TextOf(Element(Global("month"_held), MonthOf(view) - 1)) + " " + NumberText(YearOf(view), self);
    Call(g_Func_draw_text, {Num(kTitleInset), Num(std::floor(g.arrow / 2)), Text(title)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    SetDrawFont(Global("font_main"_held), self);

    DrawArrow(self, kSpriteBack, g.w - 2 * g.arrow, g.arrow, g.InPreviousArrow(mx, my));
    DrawArrow(self, kSpriteForward, g.w - g.arrow, g.arrow, g.InNextArrow(mx, my));

    Colour(self, Global("primary_inverse"_held));
    Align(self, kAlignCentre, kAlignTop);
    const ZVRValue letters = Global("weekday_letter"_held);
    for (int i = 0; i < kGridColumns; ++i)
        Call(g_Func_draw_text, {Num(g.w * (i + 0.5) / kGridColumns), Num(g.arrow), Element(letters, i)}, self);
    Call(g_Func_draw_set_valign, {Num(kAlignMiddle)}, self);
    DrawDays(self, g, first);
    Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    Call(g_Func_surface_reset_target, {}, self);
}

// "Jan 5, 2025", or the no-date text while no date is the answer.
ZVRValue FieldText(CInstance* self) {
    if (FlagField(self, "allow_no_date_value"_held)) return FieldOf(self, "allow_no_date_text"_held);
    const double date = NumberField(self, "date"_held);
    return Text(TextOf(Element(Global("month_3"_held), MonthOf(date) - 1)) + " " + NumberText(DayOf(date), self) +
                ", " + NumberText(YearOf(date), self));
}

bool PointerOnField(CInstance* self, const DatePickerGeometry& g) {
    return g.InField(MouseX(self), MouseY(self)) && Truthy(RunScript(ktl_Script_sc_mouse_in_surface, self));
}

}  // namespace

namespace tovarin::pickers {

bool DatePickerGeometry::InField(double mx, double my) const {
    return Between(fieldX, mx, fieldX + fieldW) && Between(fieldY, my, fieldY + fieldH);
}
bool DatePickerGeometry::InDropdown(double mx, double my) const {
    return Between(boxX, mx, boxX + w) && Between(boxY, my, boxY + h);
}
bool DatePickerGeometry::InGrid(double mx, double my) const {
    return Between(boxX, mx, boxX + w) && Between(boxY + headerH, my, boxY + h);
}
bool DatePickerGeometry::InPreviousArrow(double mx, double my) const {
    return Between(boxX + w - 2 * arrow, mx, boxX + w - arrow) && Between(boxY, my, boxY + arrow);
}
bool DatePickerGeometry::InNextArrow(double mx, double my) const {
    return Between(boxX + w - arrow, mx, boxX + w) && Between(boxY, my, boxY + arrow);
}
bool DatePickerGeometry::InNoDateRow(double mx, double my) const {
    return Between(boxX, mx, boxX + w) && Between(boxY + h, my, boxY + h + rowH);
}
bool DatePickerGeometry::InOpenArea(double mx, double my, bool noDateRow) const {
    return Between(boxX, mx, boxX + w) && Between(boxY, my, boxY + h + (noDateRow ? rowH : 0));
}
bool DatePickerGeometry::InCell(int i, double mx, double my) const {
    const double left = boxX + columnW * (i % kGridColumns), top = boxY + headerH + rowH * (i / kGridColumns);
    return Between(left, mx, left + columnW) && Between(top, my, top + rowH);
}
int DatePickerGeometry::CellAt(double mx, double my) const {
    const double column = std::floor((mx - boxX) / columnW), row = std::floor((my - boxY - headerH) / rowH);
    return int(std::min(std::min(column, double(kGridColumns - 1)) + row * kGridColumns, double(kGridCells - 1)));
}

DatePickerGeometry GeometryOf(CInstance* picker) {
    DatePickerGeometry g;
    g.fieldX = NumberField(picker, "x"_held);
    g.fieldY = NumberField(picker, "y"_held);
    g.fieldW = NumberField(picker, "w_min"_held);
    g.fieldH = NumberField(picker, "h_min"_held);
    g.w = NumberField(picker, "w"_held);
    g.h = NumberField(picker, "h"_held);
    g.boxX = g.fieldX - (g.w - g.fieldW) / 2;
    g.boxY = g.fieldY + g.fieldH + NumberField(picker, "h_gap"_held);
    g.headerH = NumberField(picker, "header_h"_held);
    g.arrow = g.headerH - G("event_height_max");
    g.columnW = g.w / kGridColumns;
    g.rowH = (g.h - g.headerH) / kGridRows;
    return g;
}

// Counted from the calendar date of the 1st, not as floor(first - weekday + 1)
// on the date-time of its local midnight: that sum lands on the Sunday only
// where local midnight falls before the UTC one, and on the Monday at and
// west of UTC, under a row of letters that starts with Sunday.
double FirstCellOf(double viewDate) {
    const tovarin::core::LocalDate shown = tovarin::core::LocalDateOf(viewDate);
    const double first = tovarin::core::LocalDayNumber({shown.year, shown.month, 1});
    return first - tovarin::core::WeekdayOf(first);
}

}  // namespace tovarin::pickers

ZVRValue& ktl_Object_ob_date_picker_Create_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const double line = G("event_height_max");
    const double fieldW = Number(Call(g_Func_string_width, {Text(kWidestDate)}, self));
    const double w = fieldW * kDropdownWidthPerField;
    Set(self, "w_min"_held, Num(fieldW));
    Set(self, "h_min"_held, Num(line));
    Set(self, "w"_held, Num(w));
    Set(self, "h"_held, Num(w - line));
    Set(self, "h_gap"_held, Num(kFieldGap));
    Set(self, "date"_held, Global("today"_held));
    Set(self, "date_min"_held, Num(kNoLimit));
    Set(self, "date_max"_held, Num(kNoLimit));
    Set(self, "view_start_date"_held, Num(0));
    Set(self, "color"_held, Global("primary"_held));
    Set(self, "color_accent"_held, Global("accent"_held));
    Set(self, "surface"_held, Num(-1));
    Set(self, "update"_held, ZVRValue::Bool(false));
    Set(self, "mode"_held, Num(0));
    Set(self, "allow_no_date"_held, ZVRValue::Bool(false));
    Set(self, "allow_no_date_value"_held, ZVRValue::Bool(false));
    Set(self, "allow_no_date_text"_held, Text(""));
    Set(self, "draw_to_surface"_held, Num(kNoInstance));
    Set(self, "draw_to_surface_x"_held, Num(0));
    Set(self, "draw_to_surface_y"_held, Num(0));
    Set(self, "change"_held, ZVRValue::Bool(false));
    Set(self, "mouse_hover"_held, ZVRValue::Bool(false));
    Set(self, "header_h"_held, Num(line * kHeaderLines));
    Set(self, "view_date"_held, Num(0));
    Set(self, "dropdown_changed_to_down"_held, ZVRValue::Bool(false));
    Set(self, "dropdown_changed_to_up"_held, ZVRValue::Bool(false));
    return result;
}

ZVRValue& ktl_Object_ob_date_picker_Destroy_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const ZVRValue surface = FieldOf(self, "surface"_held);
    if (SurfaceExists(surface)) Call(g_Func_surface_free, {surface}, self);
    return result;
}

namespace {

// The wheel steps the month over the open dropdown (not over the field or
// the no-date row), never under a message window.
void Wheel(CInstance* self, bool back) {
    if (WindowOpen() || NumberField(self, "mode"_held) != 1) return;
    if (!GeometryOf(self).InDropdown(MouseX(self), MouseY(self))) return;
    if (back && MayStepBack(self)) StepMonth(self, -1);
    if (!back && MayStepForward(self)) StepMonth(self, 1);
}

}  // namespace

ZVRValue& ktl_Object_ob_date_picker_Mouse_60(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Wheel(self, true);
    return result;
}

ZVRValue& ktl_Object_ob_date_picker_Mouse_61(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Wheel(self, false);
    return result;
}

// The open dropdown's regions first (the first that holds the pointer
// decides), then the field, which opens and closes it.
ZVRValue& ktl_Object_ob_date_picker_Other_21(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    const DatePickerGeometry g = GeometryOf(self);
    const double mx = MouseX(self), my = MouseY(self);
    if (NumberField(self, "mode"_held) == 1) {
        if (g.InGrid(mx, my)) {
            const ZVRValue previous = FieldOf(self, "date"_held);
            const double day = NumberField(self, "view_start_date"_held) + g.CellAt(mx, my);
            Set(self, "date"_held, WithinLimits(self, day) ? Num(day) : previous);
            Set(self, "allow_no_date_value"_held, ZVRValue::Bool(false));
            Set(self, "change"_held, Yes());
            Set(self, "update"_held, Yes());
        } else if (g.InPreviousArrow(mx, my)) {
            if (!MayStepBack(self)) return result;
            StepMonth(self, -1);
        } else if (g.InNextArrow(mx, my)) {
            if (!MayStepForward(self)) return result;
            StepMonth(self, 1);
        } else if (FlagField(self, "allow_no_date"_held) && g.InNoDateRow(mx, my)) {
            Set(self, "allow_no_date_value"_held, Yes());
            Set(self, "change"_held, Yes());
            Set(self, "update"_held, Yes());
        } else if (!g.InDropdown(mx, my) && !g.InField(mx, my)) {
            Set(self, "mode"_held, Num(0));
            Set(self, "dropdown_changed_to_up"_held, Yes());
        }
    }
    if (PointerOnField(self, g)) {
        const double mode = 1 - NumberField(self, "mode"_held);
        Set(self, "mode"_held, Num(mode));
        Set(self, mode == 1 ? "dropdown_changed_to_down" : "dropdown_changed_to_up", Yes());
        Set(self, "view_date"_held, FieldOf(self, "date"_held));
        Set(self, "update"_held, Yes());
    }
    return result;
}

ZVRValue& ktl_Object_ob_date_picker_Draw_0(CInstance* self, CInstance*, ZVRValue& result, int, ZVRValue**) {
    Align(self, kAlignCentre, kAlignTop);
    const ZVRValue hostId = FieldOf(self, "draw_to_surface"_held);
    CInstance* host = nullptr;
    if (Number(hostId, kNoInstance) != kNoInstance && InstanceExists(hostId, self)) {
        host = InstanceOf(hostId);
        // A host without its surface yet shows nothing of the picker this frame.
        const ZVRValue surface = host ? FieldOf(host, "surface"_held) : ZVRValue{};
        if (!host || !SurfaceExists(surface) || !Truthy(Call(g_Func_surface_set_target, {surface}, self))) {
            Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
            return result;
        }
    }
    const double ox = host ? -NumberField(host, "x"_held) : 0, oy = host ? -NumberField(host, "y"_held) : 0;
    Set(self, "draw_to_surface_x"_held, Num(ox));
    Set(self, "draw_to_surface_y"_held, Num(oy));

    const DatePickerGeometry g = GeometryOf(self);
    const double mx = MouseX(self), my = MouseY(self);
    const bool open = NumberField(self, "mode"_held) == 1, noDateRow = FlagField(self, "allow_no_date"_held);
    if (open && !SurfaceExists(FieldOf(self, "surface"_held))) {
        Set(self, "surface"_held, Call(g_Func_surface_create, {Num(g.w), Num(g.h)}, self));
        Set(self, "update"_held, Yes());
    }
    if (open && g.InOpenArea(mx, my, noDateRow)) Set(self, "mouse_hover"_held, Yes());
    if (open && (FlagField(self, "mouse_hover"_held) || FlagField(self, "update"_held))) {
        RedrawDropdown(self, g);
        Set(self, "update"_held, ZVRValue::Bool(false));
        if (!g.InOpenArea(mx, my, noDateRow)) Set(self, "mouse_hover"_held, ZVRValue::Bool(false));
    }

    const ZVRValue accent = FieldOf(self, "color_accent"_held);
    const double x = g.fieldX + ox, y = g.fieldY + oy;
    Colour(self, Global("primary_inverse"_held));
    Align(self, kAlignCentre, kAlignTop);
    Call(g_Func_draw_text, {Num(std::floor(x + g.fieldW / 2)), Num(std::floor(y)), FieldText(self)}, self);
    Colour(self, accent);
    Call(g_Func_draw_line_width,
         {Num(x), Num(y + g.fieldH), Num(x + g.fieldW), Num(y + g.fieldH), Num(kUnderlineWidth)}, self);

    const double bx = g.boxX + ox, by = g.boxY + oy;
    const double mode = NumberField(self, "mode"_held);
    if (open) {
        Call(g_Func_draw_surface, {FieldOf(self, "surface"_held), Num(bx), Num(by)}, self);
        Colour(self, accent);
        Rectangle(self, bx, by, bx + g.w, by + g.h, true);
    }
    if (noDateRow && mode > 0) {
        if (g.InNoDateRow(mx, my)) Highlight(self, bx, by + g.h, bx + g.w, by + g.h + g.rowH);
        Colour(self, accent);
        Rectangle(self, bx, by + g.h, bx + g.w, by + g.h + g.rowH, true);
        Colour(self, Global("primary_inverse"_held));
        Call(g_Func_draw_set_valign, {Num(kAlignMiddle)}, self);
        Call(g_Func_draw_text,
             {Num(bx + g.w / 2), Num(by + g.h + (g.h - g.headerH) / 12), FieldOf(self, "allow_no_date_text"_held)},
             self);
        Call(g_Func_draw_set_valign, {Num(kAlignTop)}, self);
    }
    if (mode > 0 || PointerOnField(self, g)) {
        Highlight(self, x, y, x + g.fieldW, y + g.fieldH);
        if (host && InstanceExists(Num(kObjectCourseEditor), self))
            ForEachInstance(kObjectCourseEditor,
                            [](const ZVRValue& editor) { SetInstanceVariable(editor, "update"_held, Yes()); });
    }
    Call(g_Func_draw_set_halign, {Num(kAlignLeft)}, self);
    if (host) Call(g_Func_surface_reset_target, {}, self);
    return result;
}
